#include "QuestionWalk.h"

#include "IoError.h"
#include "LogWriter.h"
#include "ScratchFolder.h"
#include "Session.h"
#include "StepDriver.h"
#include "TextReader.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

namespace {

using Routine = ChainWatcher::Routine;
using Severity = Finding::Severity;

// Eight pixels a byte: the walk needs no real fonts, only labels that size themselves.
class PlainMeasure : public TextMeasure {
public:
    TextSize textSize(Ctl, const Bytes& caption) const override {
        return {static_cast<int>(caption.size()) * 8, 20};
    }
};

// Every matching question takes the first order of its left items; the lines read are the same
// for all six.
class FirstOrder : public RandomSource {
public:
    int draw(int) override { return 0; }
};

// What the walk looks at in the test state a routine leaves behind.
struct RunState {
    int question_no = 0;
    int style = 1;
    int right_radio = 1;
    std::array<bool, 4> marks{};

    void takeFrom(const TestState& s) {
        question_no = s.question_no;
        style = s.style;
        right_radio = s.right_radio;
        marks = s.marks;
    }
};

// One routine of the keyword chain: the line it was entered on, the lines it read, and what it
// left behind.
struct RoutineRun {
    Routine routine;
    int entry = 0;
    std::vector<int> reads;
    RunState state;
    // Captions it left on the window, for the text and answer routines only: the eight rows of
    // the question's text, and the four option controls of the style it ends in (the radio
    // buttons for style 2, else the check boxes).
    std::array<Bytes, layout::kTextRows.size()> rows;
    std::array<Bytes, 4> boxes;
};

// Records which routine read which line during one command of the step driver.
class Recorder : public ChainWatcher {
public:
    explicit Recorder(Session& s)
        : s_(s) {}

    void routineStarts(Routine routine) override {
        close();
        // The runs of earlier commands are written over, so that their lists and captions keep
        // their memory: a command runs a few routines, a file has thousands.
        if (used_ == pool_.size())
            pool_.emplace_back();
        RoutineRun& run = pool_[used_++];
        run.routine = routine;
        run.entry = lastRead;
        run.reads.clear();
        open_ = true;
    }
    void lineRead(size_t number) override {
        lastRead = static_cast<int>(number);
        if (open_)
            pool_[used_ - 1].reads.push_back(lastRead);
    }
    // Takes down what the routine still running has left: a run's state and captions are those
    // of its end, and are only looked at once it is closed.
    void close() {
        if (!open_)
            return;
        RoutineRun& run = pool_[used_ - 1];
        run.state.takeFrom(s_.state);
        // Only what the text and the answers leave on the window is looked at.
        if (run.routine == Routine::Napisatj_vopros) {
            for (size_t k = 0; k < run.rows.size(); ++k)
                run.rows[k] = s_.window[layout::kTextRows[k]].caption;
        } else if (run.routine == Routine::VARIANTJ_OTVETOV) {
            const auto& boxes = run.state.style == 2 ? layout::kRadioButtons : layout::kCheckBoxes;
            for (size_t k = 0; k < run.boxes.size(); ++k)
                run.boxes[k] = s_.window[boxes[k]].caption;
        }
        open_ = false;
    }
    void startCommand() {
        close();
        used_ = 0;
    }
    // The routines of the command under way, in the order they ran.
    std::span<const RoutineRun> runs() const { return {pool_.data(), used_}; }

    int lastRead = 0; // the number of the look-ahead line

private:
    Session& s_;
    std::vector<RoutineRun> pool_;
    size_t used_ = 0;
    bool open_ = false;
};

const char* const kKeywords[] = {"STYLE 1", "STYLE 2", "STYLE 3", "STYLE 4", "#",
                                 "QWST:",   "END.",    "GOTHIC:", "+",       "EXIT"};

bool isKeyword(std::string_view line) {
    return std::any_of(std::begin(kKeywords), std::end(kKeywords),
                       [&](const char* k) { return line == k; });
}

bool isStyleLine(std::string_view line) {
    return line == "STYLE 1" || line == "STYLE 2" || line == "STYLE 3" || line == "STYLE 4";
}

// A line at which the step driver goes on after a question: the next question or the end.
bool startsQuestionOrEnd(std::string_view line) {
    return isStyleLine(line) || line == "#" || line == "EXIT";
}

// A line as the teacher wrote it, in quotes so that blanks at its ends show; a tab, which looks
// like blanks in an editor, is shown by name.
QString quoted(const Bytes& line) {
    QString text = cp1251::decode(line);
    text.replace(QLatin1Char('\t'), QStringLiteral("[Tab]"));
    return QStringLiteral("«%1»").arg(text);
}

// What is said of a line that shows empty although it is not.
QString onlyBlanks(const QByteArray& line) {
    return line.isEmpty()
               ? QString()
               : QStringLiteral(" (в строке %1 одни пробелы)").arg(quoted(line.toStdString()));
}

// Latin capitals that Cyrillic letters of the same look stand in for, when a keyword is typed
// on a Russian keyboard layout.
QString latinLookAlikes(const QString& text) {
    static const QString cyrillic = QStringLiteral("АВЕКМНОРСТХУ");
    static const QString latin = QStringLiteral("ABEKMHOPCTXY");
    QString out = text;
    for (QChar& c : out) {
        const qsizetype i = cyrillic.indexOf(c.toUpper());
        if (i >= 0)
            c = latin[i];
    }
    return out;
}

// A line that is meant as a keyword but is not one: the keyword and what is wrong with the line.
struct Mistyped {
    Bytes keyword;
    QString how;
};

// What a line has around its trimmed form: "лишний пробел в конце", "табуляция в начале", …
QString extraSpace(const QString& text, const QString& trimmed) {
    const bool before = !text.startsWith(trimmed);
    const bool after = !text.endsWith(trimmed);
    const qsizetype tabs = text.count(QLatin1Char('\t'));
    const QString what = tabs == 0 ? QStringLiteral("лишний пробел")
                         : tabs == text.size() - trimmed.size()
                             ? QStringLiteral("табуляция")
                             : QStringLiteral("лишние пробел и табуляция");
    const QString where = before && after ? QStringLiteral("в начале и в конце")
                          : before        ? QStringLiteral("в начале")
                                          : QStringLiteral("в конце");
    return what + QLatin1Char(' ') + where;
}

std::optional<Mistyped> mistypedKeyword(const Bytes& line) {
    if (isKeyword(line))
        return std::nullopt;
    const QString text = cp1251::decode(line);
    const QString trimmed = text.trimmed();
    const QString upper = trimmed.toUpper();
    const QString latin = latinLookAlikes(upper);
    const Bytes keyword = cp1251::encode(latin);
    if (trimmed.isEmpty() || !isKeyword(keyword))
        return std::nullopt;
    QStringList how;
    if (trimmed != text)
        how << extraSpace(text, trimmed) +
                   (text.contains(QLatin1Char('\t'))
                        ? QStringLiteral(": ключевое слово пишется без пробелов и табуляций до и "
                                         "после")
                        : QStringLiteral(": ключевое слово пишется без пробелов до и после"));
    if (upper != trimmed)
        how << QStringLiteral("строчные буквы: ключевое слово пишется заглавными буквами: «%1»")
                   .arg(latin);
    if (latin != upper)
        how << QStringLiteral("русские буквы вместо латинских: наберите «%1» в английской "
                              "раскладке")
                   .arg(latin);
    return Mistyped{keyword, how.join(QStringLiteral("; "))};
}

// Why a line is not the keyword that the chain wants at this place.
QString misfit(const Bytes& line, const QString& wanted) {
    if (line.empty())
        return QStringLiteral("пустая строка, а здесь должна стоять %1").arg(wanted);
    if (isKeyword(line))
        return QStringLiteral("здесь стоит %1, а должна стоять %2").arg(quoted(line), wanted);
    if (const auto typo = mistypedKeyword(line))
        return QStringLiteral("в строке %1 %2").arg(quoted(line), typo->how);
    return QStringLiteral("неизвестная строка %1, а здесь должна стоять %2")
        .arg(quoted(line), wanted);
}

// A label, check box or radio button shows "&x" as an underlined x and "&&" as one "&". Gives
// the letter that a single "&" in the line underlines ("" when it ends the line), or nothing
// when the line has no single "&".
std::optional<QString> underlinedLetter(const Bytes& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '&')
            continue;
        if (i + 1 < line.size() && line[i + 1] == '&') {
            ++i;
            continue;
        }
        return i + 1 < line.size() ? cp1251::decode(line.substr(i + 1, 1)) : QString();
    }
    return std::nullopt;
}

// What a question shows and scores when its own answer section is never read: the answer
// controls of its style as an earlier question left them.
QString staleAnswers(int style) {
    switch (style) {
    case 1:
        return QStringLiteral("флажки останутся с прежними подписями, и ответ оценится по "
                              "прежним отметкам");
    case 2:
        return QStringLiteral("кнопки останутся с прежними подписями, и ответ оценится по "
                              "прежним отметкам");
    case 3:
        return QStringLiteral("пункты для соединения останутся прежними, и пары оценятся по "
                              "прежним парам");
    default:
        return QStringLiteral("ответ ученика сравнится с прежним верным ответом");
    }
}

const QString kQuestionStart = QStringLiteral("строка «STYLE 1»…«STYLE 4», «#» или «EXIT»");

QString wantedAfter(Routine routine) {
    switch (routine) {
    case Routine::what_style:
        return QStringLiteral("строка «#»");
    case Routine::KAKOJ_VOPROS:
        return QStringLiteral("строка «QWST:»");
    case Routine::Napisatj_vopros:
        return QStringLiteral("строка «GOTHIC:»");
    case Routine::VARIANTJ_OTVETOV:
        break;
    }
    return kQuestionStart;
}

// The lines of the question file, as the program's reader gives them from its file.
class FileLines {
public:
    explicit FileLines(QByteArray bytes)
        : bytes_(std::move(bytes))
        , lines_(std::string_view(bytes_.constData(), static_cast<size_t>(bytes_.size()))) {}

    size_t size() const { return lines_.size(); }
    std::string_view operator[](size_t i) const { return lines_[i]; }

private:
    QByteArray bytes_;
    TextLines lines_;
};

// A question whose chain stopped before its answer section. Whether the test goes on past it
// shows only at the next forward press.
struct PartQuestion {
    int line = 0;       // the look-ahead line the chain stopped at
    int number = 0;     // the question on screen
    int style = 0;      // its style
    Wording cause;      // why the chain stopped there
    bool named = false; // a finding on its text already says what the pupil sees
};

class Walker {
public:
    Walker(FileCheck& check, Session& s, Recorder& rec, const FileLines& lines,
           const QuestionTaker& take)
        : check_(check)
        , s_(s)
        , rec_(rec)
        , take_(take)
        , lines_(lines)
        , total_(static_cast<int>(lines_.size()))
        , questionLines_(lines_.size() + 1) {
        if (take_)
            return; // questions are handed over one at a time and never pile up
        // Each question the walk meets starts at a "#" line: room for all of them at once, so
        // that a long test is not moved question by question as it grows.
        size_t questions = 0;
        for (size_t i = 0; i < lines_.size(); ++i)
            questions += lines_[i].starts_with('#') ? 1 : 0;
        check_.questions.reserve(questions);
    }

    void run();

private:
    void walk();
    std::string_view line(int n) const {
        return n >= 1 && n <= total_ ? lines_[static_cast<size_t>(n - 1)] : std::string_view();
    }
    bool pastEnd(int n) const { return n > total_; }
    bool readsPastEnd(const RoutineRun& run) const {
        return std::any_of(run.reads.begin(), run.reads.end(), [&](int n) { return pastEnd(n); });
    }
    ReadLine read(int n) const {
        const std::string_view b = line(n);
        const auto size = static_cast<qsizetype>(b.size());
        // A question handed over as it is read needs no copy of its lines: they stay in the
        // walk's text until the taker is done with it.
        return {n, take_ ? QByteArray::fromRawData(b.data(), size) : QByteArray(b.data(), size)};
    }
    // The question that the command under way has started, if any.
    ShownQuestion* current() {
        return current_ < 0 ? nullptr : &check_.questions[static_cast<size_t>(current_)];
    }
    // Past a stall, every finding says that the pupil never gets there.
    Wording placed(Wording wording) const {
        if (stalledAt_ == 0)
            return wording;
        return [stall = stalledAt_, wording](const LineNames& names) {
            return QStringLiteral("тест останавливается раньше (%1), сюда ученик не дойдёт: %2")
                .arg(names.range(stall, stall), wording(names));
        };
    }
    static Wording plain(const QString& text) {
        return [text](const LineNames&) { return text; };
    }
    void error(int line, const QString& text) { error(line, plain(text)); }
    void error(int line, const Wording& wording) {
        check_.add(line, Severity::Error, placed(wording));
    }
    void warning(int line, const QString& text) { warning(line, plain(text)); }
    void warning(int line, const Wording& wording) {
        check_.add(line, Severity::Warning, placed(wording));
    }

    // Each returns false when the test stalls there.
    bool command();
    bool stall();
    bool question(const RoutineRun& run, const RoutineRun* styleRun);
    // Picks the walk up again after a stall; false when no question or "EXIT" follows.
    bool resume();
    void partGoesOn();
    void text(const RoutineRun& run);
    bool textRunsOn(const RoutineRun& run, const std::vector<ReadLine>& lines);
    void answers(const RoutineRun& run);
    void record(const RoutineRun& run, ShownQuestion& q) const;
    void options(const RoutineRun& run, const ShownQuestion& q);
    void items(const RoutineRun& run, const ShownQuestion& q);
    void typed(const RoutineRun& run, const ShownQuestion& q);
    void ampersand(const ReadLine& l);
    void afterTheEnd(int exitLine);
    void blankRunNote();
    // Hands the questions read so far to the taker, when there is one, and keeps none.
    void handOver();

    FileCheck& check_;
    Session& s_;
    Recorder& rec_;
    const QuestionTaker& take_;
    const FileLines& lines_;
    int total_;
    std::vector<bool> questionLines_; // by line number: the "#" lines that started a question
    int number_ = 0;                  // the number of the question on screen
    int current_ = -1;                // its place in the check's questions, or -1
    bool textRanOn_ = false;          // its text ran on into its answer section
    int stalledAt_ = 0;               // the line where the test first stalls, or 0
    // The walk picked up at a "#" after a stall: the style of its question is a guess.
    bool styleUnknown_ = false;
    std::optional<PartQuestion> part_;
    // Which option controls a question has given a caption: the others show their own names.
    std::array<bool, 4> checkCaptioned_{};
    std::array<bool, 4> radioCaptioned_{};
    // The several-right questions that score with nothing ticked, in the order the pupil meets
    // them.
    struct BlankRun {
        int number = 0;
        int points = 0;
        int line = 0; // where the question starts
    };
    std::vector<BlankRun> blankRuns_;
};

void Walker::run() {
    walk();
    handOver();
    blankRunNote();
}

void Walker::handOver() {
    if (!take_)
        return;
    for (ShownQuestion& q : check_.questions)
        take_(std::move(q));
    check_.questions.clear();
}

// A pupil who ticks nothing in a several-right question scores a point for each option not
// marked "+": said once for the test, with the points of each such question.
void Walker::blankRunNote() {
    if (blankRuns_.empty())
        return;
    // The questions of each number of points, in the order the pupil meets the first of them.
    std::vector<std::pair<int, std::vector<int>>> byPoints;
    int total = 0;
    for (const BlankRun& b : blankRuns_) {
        auto group = std::find_if(byPoints.begin(), byPoints.end(),
                                  [&](const auto& g) { return g.first == b.points; });
        if (group == byPoints.end())
            group = byPoints.insert(byPoints.end(), {b.points, {}});
        group->second.push_back(b.number);
        total += b.points;
    }
    QStringList parts;
    for (const auto& [points, numbers] : byPoints)
        parts << QStringLiteral("%1 %2 %3")
                     .arg(numbers.size() == 1 ? QStringLiteral("в вопросе")
                                              : QStringLiteral("в вопросах"))
                     .arg(numberList(numbers))
                     .arg(numbers.size() == 1
                              ? QStringLiteral("— %1 %2").arg(points).arg(
                                    points == 1 ? QStringLiteral("балл") : QStringLiteral("балла"))
                              : QStringLiteral("— по %1 %2")
                                    .arg(points)
                                    .arg(points == 1 ? QStringLiteral("баллу")
                                                     : QStringLiteral("балла")));
    check_.add(blankRuns_.front().line, Severity::Note,
               QStringLiteral("в вопросах с несколькими верными ответами балл приносит и "
                              "неверный вариант, оставленный без отметки: ученик, который ничего "
                              "не отметит, получит %1 (всего %2 из %3 баллов теста)")
                   .arg(parts.join(QStringLiteral(", ")))
                   .arg(total)
                   .arg(s_.state.question_count * 4));
}

void Walker::walk() {
    if (total_ == 0) {
        error(0, QStringLiteral("файл пуст"));
        return;
    }
    rec_.startCommand();
    Button4Click(s_);
    bool going = command();
    // Each forward press that does not stall reads at least one line, and each pick-up after a
    // stall starts past it.
    for (int step = 0; step <= 2 * total_ + 4; ++step) {
        if (!going) {
            if (!resume())
                return;
            going = command();
            styleUnknown_ = false;
            continue;
        }
        rec_.startCommand();
        try {
            Button1Click(s_);
        } catch (const FloatError&) {
            error(rec_.lastRead,
                  QStringLiteral("тест кончается здесь, а программа не насчитала ни одного "
                                 "вопроса (нет строк «#» до «EXIT»): вместо оценки ученик "
                                 "увидит сообщение об ошибке"));
            return;
        }
        if (!s_.state.running) {
            partGoesOn();
            check_.reachesEnd = stalledAt_ == 0;
            afterTheEnd(rec_.lastRead);
            return;
        }
        going = command();
    }
}

// The question before showed in part, and the forward press went on past it.
void Walker::partGoesOn() {
    if (!part_)
        return;
    if (!part_->named)
        error(part_->line, [cause = part_->cause, number = part_->number,
                            style = part_->style](const LineNames& names) {
            return cause(names) + QStringLiteral(". Вопрос %1 покажется не полностью: %2")
                                      .arg(number)
                                      .arg(staleAnswers(style));
        });
    part_.reset();
}

bool Walker::command() {
    rec_.close();
    // The question of the command before is read whole: only the current one is ever looked at.
    current_ = -1;
    handOver();
    textRanOn_ = false;
    const std::span<const RoutineRun> runs = rec_.runs();
    if (runs.empty()) {
        // "EXIT" is acted on by the next forward press; anything else stops the test here.
        if (s_.state.line == "EXIT" && !pastEnd(rec_.lastRead))
            return true;
        return stall();
    }
    partGoesOn();
    const RoutineRun* styleRun = nullptr;
    bool kakoj = false;
    bool napisat = false;
    for (const RoutineRun& run : runs) {
        switch (run.routine) {
        case Routine::what_style:
            styleRun = &run;
            break;
        case Routine::KAKOJ_VOPROS:
            kakoj = true;
            if (!question(run, styleRun))
                return false;
            break;
        case Routine::Napisatj_vopros:
            napisat = true;
            if (!kakoj)
                error(run.entry, QStringLiteral("перед «QWST:» нет строки «#»: вопрос не войдёт "
                                                "в подсчёт времени и баллов, и его номер на "
                                                "экране не сменится"));
            text(run);
            break;
        case Routine::VARIANTJ_OTVETOV:
            if (!kakoj && !napisat)
                error(run.entry, QStringLiteral("перед «GOTHIC:» нет строк «#» и «QWST:»"));
            else if (!napisat)
                error(run.entry, QStringLiteral("перед «GOTHIC:» нет строки «QWST:» с текстом "
                                                "вопроса: вопрос останется без текста"));
            answers(run);
            break;
        }
    }
    const RoutineRun& last = runs.back();
    if (last.routine == Routine::VARIANTJ_OTVETOV)
        return true;
    // The chain stopped inside a question: it shows in part.
    const int at = rec_.lastRead;
    if (pastEnd(at)) {
        error(total_, QStringLiteral("файл кончился посреди вопроса %1").arg(number_));
        return false;
    }
    const QString misfitText = misfit(Bytes(line(at)), wantedAfter(last.routine));
    const int closedAt = last.routine == Routine::Napisatj_vopros && last.reads.size() >= 2
                             ? last.reads[last.reads.size() - 2]
                             : 0;
    const Wording cause = [misfitText, closedAt](const LineNames& names) {
        if (closedAt == 0)
            return misfitText;
        return misfitText + QStringLiteral(" (текст вопроса уже закрыт строкой «END.»: %1)")
                                .arg(names.range(closedAt, closedAt));
    };
    part_ = PartQuestion{at, number_, last.state.style, cause, textRanOn_};
    return true;
}

bool Walker::stall() {
    const int at = rec_.lastRead;
    if (pastEnd(at)) {
        part_.reset();
        error(total_, QStringLiteral("файл кончился, а строки «EXIT» тест не встретил: ученик "
                                     "останется на последнем вопросе, и тест закончится только "
                                     "по времени"));
        return false;
    }
    if (part_) {
        error(part_->line, [cause = part_->cause, number = part_->number](const LineNames& names) {
            return cause(names) +
                   QStringLiteral(". Вопрос %1 покажется не полностью, и тест дальше не пойдёт")
                       .arg(number);
        });
        part_.reset();
        return false;
    }
    const QString where =
        number_ == 0
            ? QStringLiteral(". После «Начать проверку знаний» ученик увидит пустой вопрос, и "
                             "тест не пойдёт дальше")
            : QStringLiteral(". Тест здесь остановится: «Вперед» будет снова проверять вопрос "
                             "%1, а следующий не покажет (конец только по времени)")
                  .arg(number_);
    error(at, misfit(Bytes(line(at)), kQuestionStart) + where);
    return false;
}

bool Walker::resume() {
    const int at = rec_.lastRead;
    if (pastEnd(at))
        return false;
    if (stalledAt_ == 0)
        stalledAt_ = at;
    rec_.startCommand();
    // A style line, "#" or "EXIT", mistyped or not, is where the walk goes on: the stalling line
    // itself when it is a mistyped one, else the next such line.
    const auto mistypedStart = [](const Bytes& l) {
        const auto typo = mistypedKeyword(l);
        return typo && startsQuestionOrEnd(typo->keyword) ? typo : std::nullopt;
    };
    auto typo = mistypedStart(Bytes(line(at)));
    if (!typo) {
        do
            s_.readLine();
        while (!startsQuestionOrEnd(s_.state.line) && !mistypedStart(s_.state.line) &&
               !pastEnd(rec_.lastRead));
        if (pastEnd(rec_.lastRead))
            return false;
        typo = mistypedStart(s_.state.line);
        // Past the stall the pupil never gets here, but with that mended the test would stop
        // on this line too.
        if (typo)
            error(rec_.lastRead, misfit(s_.state.line, kQuestionStart) +
                                     QStringLiteral(". На этой строке тест тоже остановится"));
    }
    // Read on as if the line were written right.
    if (typo)
        s_.state.line = typo->keyword;
    // A "#" right after a style line is the question of that style.
    const int from = rec_.lastRead;
    styleUnknown_ = s_.state.line == "#" && !isStyleLine(line(from - 1));
    advance(s_);
    return true;
}

bool Walker::question(const RoutineRun& run, const RoutineRun* styleRun) {
    const int at = run.entry;
    number_ = run.state.question_no;
    if (at >= 1 && at <= total_)
        questionLines_[static_cast<size_t>(at)] = true;
    if (run.reads.empty()) {
        error(at, QStringLiteral("перед «#» нет строки «STYLE n»: после вопроса с вводом ответа "
                                 "стиль не переносится, и тест здесь остановится — номер вопроса "
                                 "будет расти, а вопрос не сменится"));
        return false;
    }
    ShownQuestion q;
    q.number = number_;
    q.style = styleUnknown_ && styleRun == nullptr ? 0 : run.state.style;
    q.readStyle = run.state.style;
    q.firstLine = at;
    q.pastStall = stalledAt_ != 0;
    if (styleRun != nullptr) {
        q.firstLine = styleRun->entry;
        q.styleLine = read(styleRun->entry);
    }
    current_ = static_cast<int>(check_.questions.size());
    check_.questions.push_back(std::move(q));
    if (styleRun != nullptr)
        return true;
    if (number_ == 1)
        error(at, QStringLiteral("у первого вопроса нет строки «STYLE n» перед «#»: варианты "
                                 "ответа не появятся на экране"));
    else if (run.state.style == 3)
        error(at, QStringLiteral("вопрос на соединение без строки «STYLE 3»: пункты прошлого "
                                 "вопроса скрыты после его проверки и не появятся снова"));
    return true;
}

void Walker::text(const RoutineRun& run) {
    // The reads end with the "END." and the line after it, or at the end of the file.
    std::vector<ReadLine> lines;
    for (size_t i = 0; i + 1 < run.reads.size() && line(run.reads[i]) != "END."; ++i)
        if (!pastEnd(run.reads[i]))
            lines.push_back(read(run.reads[i]));
    const size_t rows = layout::kTextRows.size();
    if (ShownQuestion* q = current()) {
        q->text = lines;
        for (size_t k = 0; k < std::min(lines.size(), rows); ++k)
            q->rows << cp1251::decode(run.rows[k]);
    }
    for (size_t k = 0; k < std::min(lines.size(), rows); ++k)
        ampersand(lines[k]);
    if (textRunsOn(run, lines))
        return;
    if (readsPastEnd(run)) {
        error(run.entry, QStringLiteral("после текста вопроса %1 нет строки «END.»: файл кончился")
                             .arg(number_));
        return;
    }
    if (lines.size() > rows)
        warning(lines[rows].line, [number = number_, count = lines.size(), first = lines[rows].line,
                                   last = lines.back().line](const LineNames& names) {
            return QStringLiteral("в тексте вопроса %1 строк: %2; на экране помещаются "
                                  "8, остальные ученик не увидит (%3)")
                .arg(number)
                .arg(count)
                .arg(names.range(first, last));
        });
}

// A text that is not closed where its author meant runs on into the answer section: names the
// line that was meant to close it and what the pupil sees. False when the text is closed.
bool Walker::textRunsOn(const RoutineRun& run, const std::vector<ReadLine>& lines) {
    const auto gothic = std::find_if(lines.begin(), lines.end(),
                                     [](const ReadLine& l) { return l.bytes == "GOTHIC:"; });
    if (gothic == lines.end())
        return false;
    textRanOn_ = true;
    // The line meant to close the text: the last mistyped "END." before the answer section; or
    // the answer section's own "GOTHIC:", which has no "END." before it.
    auto meant = gothic;
    QString why = QStringLiteral("перед «GOTHIC:» нет строки «END.»");
    for (auto l = lines.begin(); l != gothic; ++l) {
        const Bytes bytes = l->bytes.toStdString();
        const auto typo = mistypedKeyword(bytes);
        if (typo && typo->keyword == "END.") {
            meant = l;
            why = QStringLiteral("строка %1 не закрывает текст вопроса: %2")
                      .arg(quoted(bytes), typo->how);
        }
    }
    const int closing = readsPastEnd(run) ? 0 : run.reads[run.reads.size() - 2];
    // The answer lines that land on the eight rows.
    const auto firstAnswer = gothic + 1;
    const auto shownEnd = lines.begin() + static_cast<std::ptrdiff_t>(
                                              std::min(lines.size(), layout::kTextRows.size()));
    const int style = run.state.style;
    const int seenFirst = firstAnswer < shownEnd ? firstAnswer->line : 0;
    const int seenLast = firstAnswer < shownEnd ? (shownEnd - 1)->line : 0;
    error(meant->line, [why, number = number_, closing, style, seenFirst,
                        seenLast](const LineNames& names) {
        const QString until =
            closing == 0
                ? QStringLiteral("до конца файла")
                : QStringLiteral("до следующей «END.» (%1)").arg(names.range(closing, closing));
        QString seen = QStringLiteral("ответы ученик не увидит");
        if (seenFirst != 0) {
            const QString answer = style == 1 || style == 2
                                       ? QStringLiteral("с отметками «+» у верных вариантов")
                                   : style == 3 ? QStringLiteral("с верными парами по порядку")
                                                : QStringLiteral("с верным ответом");
            seen = QStringLiteral("ученик увидит ответы (%1) как текст вопроса, %2")
                       .arg(names.range(seenFirst, seenLast), answer);
        }
        return QStringLiteral("%1. Текст вопроса %2 продолжится %3: %4; %5")
            .arg(why)
            .arg(number)
            .arg(until, seen, staleAnswers(style));
    });
    return true;
}

void Walker::answers(const RoutineRun& run) {
    ShownQuestion read;
    record(run, read);
    if (ShownQuestion* q = current()) {
        q->options = read.options;
        q->left = read.left;
        q->right = read.right;
        q->answer = read.answer;
    }
    // The routine gave a caption to the control of each option it read.
    if (run.state.style == 1 || run.state.style == 2)
        for (size_t i = 0; i < read.options.size() && i < 4; ++i)
            (run.state.style == 1 ? checkCaptioned_ : radioCaptioned_)[i] = true;
    // Answers read in a style that is only a guess are kept for the editor, which shows them in
    // that style; checked, they would give false findings.
    if (styleUnknown_)
        return;
    if (readsPastEnd(run)) {
        error(run.entry, QStringLiteral("ответы вопроса %1 не закрыты строкой «END.»: файл "
                                        "кончился")
                             .arg(number_));
        return;
    }
    if (run.state.style == 1 && stalledAt_ == 0) {
        // Each option whose box is left as its mark wants scores a point, ticked or not.
        const auto unmarked = std::count(run.state.marks.begin(), run.state.marks.end(), false);
        if (unmarked > 0)
            blankRuns_.push_back({number_, static_cast<int>(unmarked),
                                  current() ? current()->firstLine : run.entry});
    }
    switch (run.state.style) {
    case 1:
    case 2:
        options(run, read);
        break;
    case 3:
        items(run, read);
        break;
    case 4:
        typed(run, read);
        break;
    default:
        break;
    }
}

// Takes down what the answer routine read, as it reads it: the last read is the line after the
// section, which the chain goes on with.
void Walker::record(const RoutineRun& run, ShownQuestion& q) const {
    const auto& r = run.reads;
    const size_t section = r.empty() ? 0 : r.size() - 1;
    switch (run.state.style) {
    case 1:
    case 2:
        // A mark line and its option text; past the fourth option, mark lines alone.
        for (size_t p = 0; p < section && line(r[p]) != "END.";) {
            if (q.options.size() < 4 && p + 1 < section) {
                q.options.push_back({read(r[p]), read(r[p + 1])});
                if (line(r[p + 1]) == "END.")
                    break;
                p += 2;
            } else {
                ++p;
            }
        }
        break;
    case 3:
        for (size_t k = 0; k < 4 && k < section; ++k)
            q.left[k] = read(r[k]);
        for (size_t j = 0; j < 4 && 4 + j < section; ++j)
            q.right[j] = read(r[4 + j]);
        break;
    case 4:
        if (section > 0)
            q.answer = read(r[0]);
        break;
    default:
        break;
    }
}

void Walker::ampersand(const ReadLine& l) {
    // Most lines have none: looked for before the line is copied.
    if (!l.bytes.contains('&'))
        return;
    const Bytes bytes = l.bytes.toStdString();
    const auto letter = underlinedLetter(bytes);
    if (!letter)
        return;
    const QString shown =
        letter->isEmpty() ? QStringLiteral("не покажет его")
        : letter->trimmed().isEmpty()
            ? QStringLiteral("не покажет его, а пробел после него подчеркнёт")
            : QStringLiteral("не покажет его, а «%1» после него подчеркнёт").arg(*letter);
    warning(l.line, QStringLiteral("знак «&» в %1: окно %2. Чтобы ученик увидел «&», напишите "
                                   "«&&»")
                        .arg(quoted(bytes), shown));
}

void Walker::options(const RoutineRun& run, const ShownQuestion& q) {
    const bool single = run.state.style == 2;
    const auto& r = run.reads;
    // What the question shows is what its routine read, whatever the captions were before.
    const int shown = static_cast<int>(q.options.size());
    const int listEnd = r[r.size() - 2];
    const bool endAsText = shown > 0 && q.options.back().caption.bytes == "END.";
    for (const ReadOption& o : q.options)
        if (o.caption.bytes != "END.")
            ampersand(o.caption);
    // An option the pupil sees as an empty line, however many blanks it holds.
    for (int i = 0; i < shown; ++i) {
        const ReadLine& caption = q.options[static_cast<size_t>(i)].caption;
        if (caption.bytes != "END." && cp1251::isBlank(caption.bytes))
            error(caption.line, QStringLiteral("пустой вариант %1 в вопросе %2%3: ученик увидит "
                                               "пустую строку")
                                    .arg(i + 1)
                                    .arg(number_)
                                    .arg(onlyBlanks(caption.bytes)));
    }
    if (endAsText)
        error(listEnd, QStringLiteral("«END.» стоит на месте текста варианта %1: он станет "
                                      "подписью варианта и закроет список, а строки после него "
                                      "пойдут как следующий вопрос")
                           .arg(shown));
    if (shown < 4) {
        // Each control left over: its caption, and whether a question gave it that caption.
        std::vector<std::pair<QString, bool>> stale;
        for (int i = shown; i < 4; ++i) {
            const auto k = static_cast<size_t>(i);
            stale.emplace_back(cp1251::decode(run.boxes[k]),
                               (single ? radioCaptioned_ : checkCaptioned_)[k]);
        }
        error(listEnd, [number = number_, shown, single, stale](const LineNames& names) {
            QStringList left;
            int i = shown;
            for (const auto& [caption, fromFile] : stale)
                left << QStringLiteral("%1 %2").arg(++i).arg(
                    fromFile ? QStringLiteral("«%1»").arg(caption) : names.initialCaption(caption));
            return QStringLiteral("в вопросе %1 вариантов %2 из 4: %3 %4 останутся на экране с "
                                  "прежними подписями и будут оцениваться по прежним отметкам")
                .arg(number)
                .arg(shown)
                .arg(single ? QStringLiteral("кнопки") : QStringLiteral("флажки"),
                     left.join(QStringLiteral(", ")));
        });
    }
    const int dropped = static_cast<int>(r.size()) - 2 - 2 * shown;
    if (!endAsText && dropped > 0)
        warning(r[static_cast<size_t>(2 * shown)],
                [number = number_, first = r[static_cast<size_t>(2 * shown)],
                 last = r[r.size() - 3]](const LineNames& names) {
                    return QStringLiteral("в вопросе %1 вариантов больше четырёх: лишние не "
                                          "показываются и не оцениваются (%2)")
                        .arg(number)
                        .arg(names.range(first, last));
                });
    std::vector<int> plusLines;
    for (int i = 0; i < shown; ++i) {
        const ReadLine& mark = q.options[static_cast<size_t>(i)].mark;
        const Bytes bytes = mark.bytes.toStdString();
        if (bytes == "+")
            plusLines.push_back(mark.line);
        else if (bytes.find('+') != Bytes::npos &&
                 cp1251::decode(bytes).trimmed() == QStringLiteral("+"))
            error(mark.line, QStringLiteral("отметка %1 с пробелом не считается за «+»: вариант %2 "
                                            "будет считаться неверным")
                                 .arg(quoted(bytes))
                                 .arg(i + 1));
    }
    if (!single)
        return;
    if (plusLines.empty()) {
        error(run.entry, QStringLiteral("в вопросе %1 с одним верным ответом ни один вариант не "
                                        "отмечен «+»: ответ ученика не засчитается никогда")
                             .arg(number_));
    } else if (plusLines.size() > 1) {
        error(plusLines.front(), [number = number_, plusLines,
                                  right = run.state.right_radio](const LineNames& names) {
            return QStringLiteral("в вопросе %1 с одним верным ответом «+» стоит у нескольких "
                                  "вариантов (%2): верным считается только последний, вариант "
                                  "%3")
                .arg(number)
                .arg(names.list(plusLines))
                .arg(right);
        });
    }
}

void Walker::items(const RoutineRun& run, const ShownQuestion& q) {
    const auto& r = run.reads;
    for (size_t k = 0; k < 4; ++k)
        if (q.left[k].bytes == "END.")
            error(q.left[k].line,
                  QStringLiteral("«END.» стоит среди левых пунктов соединения (пункт %1): "
                                 "левых пунктов должно быть ровно четыре")
                      .arg(k + 1));
    const int rights = static_cast<int>(r.size()) - 5; // four left items, the look-ahead line
    const int listEnd = r[r.size() - 2];
    if (rights <= 4)
        error(listEnd, QStringLiteral("правых пунктов в вопросе %1 только %2 из 4: строка «END.» "
                                      "станет правым пунктом %3, и ученик увидит её")
                           .arg(number_)
                           .arg(rights - 1)
                           .arg(rights));
    else if (rights > 5)
        warning(r[8],
                [number = number_, first = r[8], last = r[r.size() - 3]](const LineNames& names) {
                    return QStringLiteral("правых пунктов в вопросе %1 больше четырёх: лишние не "
                                          "показываются (%2)")
                        .arg(number)
                        .arg(names.range(first, last));
                });
    for (const auto* side : {&q.left, &q.right})
        for (const ReadLine& l : *side)
            if (l.line != 0 && l.bytes != "END.")
                ampersand(l);
    // An item the pupil sees as an empty label, however many blanks it holds.
    for (size_t k = 0; k < 4; ++k)
        for (const bool left : {true, false}) {
            const ReadLine& l = left ? q.left[k] : q.right[k];
            if (l.line != 0 && l.bytes != "END." && cp1251::isBlank(l.bytes))
                error(l.line, QStringLiteral("пустой %1 пункт %2 в вопросе %3%4: ученик увидит "
                                             "пустую строку")
                                  .arg(left ? QStringLiteral("левый") : QStringLiteral("правый"))
                                  .arg(k + 1)
                                  .arg(number_)
                                  .arg(onlyBlanks(l.bytes)));
        }
    // Four items a side: each is compared with those before it, and named at its first repeat.
    const auto repeats = [&](const std::array<ReadLine, 4>& side, bool left) {
        for (size_t b = 1; b < 4; ++b) {
            for (size_t a = 0; a < b; ++a) {
                const ReadLine& first = side[a];
                const ReadLine& second = side[b];
                // Empty items are named as such, each on its own.
                if (first.line == 0 || second.line == 0 || first.bytes != second.bytes ||
                    first.bytes == "END." || cp1251::isBlank(first.bytes))
                    continue;
                error(second.line, [left, text = quoted(first.bytes.toStdString()),
                                    lines = std::vector<int>{first.line, second.line}](
                                       const LineNames& names) {
                    return QStringLiteral("%1 пункт %2 повторяется (%3): пары сравниваются по "
                                          "тексту, одинаковые пункты не различить, и баллы "
                                          "посчитаются неверно")
                        .arg(left ? QStringLiteral("левый") : QStringLiteral("правый"), text,
                             names.list(lines));
                });
                break;
            }
        }
    };
    repeats(q.left, true);
    repeats(q.right, false);
}

void Walker::typed(const RoutineRun& run, const ShownQuestion& q) {
    const int answerLine = q.answer.line;
    const Bytes answerBytes = q.answer.bytes.toStdString();
    const QString answer = cp1251::decode(answerBytes);
    if (answer.isEmpty()) {
        warning(answerLine,
                QStringLiteral("пустой ответ в вопросе %1: верным будет пустое поле").arg(number_));
    } else if (answer.trimmed().isEmpty()) {
        // The pupil cannot see the blanks, nor tell how many to type.
        error(answerLine, QStringLiteral("пустой ответ в вопросе %1%2: верным будет поле с теми "
                                         "же пробелами, которых ученик не увидит")
                              .arg(number_)
                              .arg(onlyBlanks(q.answer.bytes)));
    } else {
        // The answer box turns every letter typed into a capital.
        if (answer.toUpper() != answer)
            error(answerLine, QStringLiteral("ответ %1 содержит строчные буквы, а поле ответа "
                                             "печатает только заглавные: ответ не совпадёт "
                                             "никогда. Напишите «%2»")
                                  .arg(quoted(answerBytes), answer.toUpper()));
        if (answer.front().isSpace() || answer.back().isSpace())
            error(answerLine, QStringLiteral("ответ %1 начинается или кончается пробелом: "
                                             "ученик его не увидит, и ответ без пробела не "
                                             "засчитается")
                                  .arg(quoted(answerBytes)));
    }
    const int closing = run.reads[1];
    if (isKeyword(line(closing)) && line(closing) != "END.")
        error(closing,
              [answerLine, skipped = quoted(Bytes(line(closing)))](const LineNames& names) {
                  return QStringLiteral("после ответа (%1) нет замыкающей строки: строка %2 будет "
                                        "пропущена как замыкающая. Вставьте «END.» после ответа")
                      .arg(names.range(answerLine, answerLine), skipped);
              });
}

void Walker::afterTheEnd(int exitLine) {
    check_.exitLine = exitLine;
    // The counting pass reads the whole file, stall or none: these hold for every pupil.
    int firstExit = 0;
    for (int n = 1; n <= total_ && firstExit == 0; ++n) {
        if (line(n) == "EXIT")
            firstExit = n;
        else if (line(n) == "#" && !questionLines_[static_cast<size_t>(n)])
            check_.add(n, Severity::Error,
                       QStringLiteral("строка «#» здесь не начинает вопрос, но программа считает "
                                      "её вопросом: время теста больше на 20 сек., максимум — на "
                                      "4 балла, и оценка выйдет ниже"));
    }
    if (firstExit != 0 && firstExit < exitLine)
        check_.add(firstExit, Severity::Error,
                   QStringLiteral("«EXIT» стоит внутри вопроса: программа перестаёт считать "
                                  "вопросы на этой строке, и вопросы после неё не войдут во "
                                  "время и в максимум баллов"));
    for (int n = exitLine + 1; n <= total_; ++n) {
        if (!cp1251::isBlank(line(n))) {
            check_.add(n, Severity::Warning,
                       [first = exitLine + 1, last = total_](const LineNames& names) {
                           return QStringLiteral("после «EXIT» есть строки, программа их не "
                                                 "читает (%1)")
                               .arg(names.range(first, last));
                       });
            break;
        }
    }
}

} // namespace

void walkQuestions(QByteArray bytes, FileCheck& check, const QuestionTaker& take) {
    const ScratchFolder scratch(bytes, ScratchFolder::kNoRestart);
    if (!scratch.isValid()) {
        check.add(0, Finding::Severity::Error,
                  QStringLiteral("не удалось создать временную папку для проверки"));
        return;
    }
    const std::string folder = scratch.sessionFolder();
    // The program reads the file in its folder; the walk takes its lines from the same bytes.
    const FileLines lines(std::move(bytes));

    PlainMeasure measure;
    WindowModel window(&measure);
    // The routines write their log lines as for a pupil; nobody reads them here.
    LogWriter log;
    log.discardLines();
    FirstOrder random;
    Session s(folder, window, log, random);
    Recorder recorder(s);
    s.watcher = &recorder;
    try {
        Walker(check, s, recorder, lines, take).run();
    } catch (const std::exception& e) {
        check.add(0, Finding::Severity::Error,
                  QStringLiteral("проверка прервана: %1").arg(QString::fromUtf8(e.what())));
    }
    check.questionCount = s.state.question_count;
    check.timeTotal = s.state.time_total;
    check.maxPoints = s.state.question_count * 4;
    log.close_log();
}
