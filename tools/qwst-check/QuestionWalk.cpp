/*
 * Takes the test on a question file by pressing the program's own buttons, and turns what its
 * routines read and left behind into findings. walkQuestions sets up a temporary folder and a
 * Session, whose watcher, Recorder, splits each command into routine runs with their lines and
 * snapshots. Walker::run presses a button and lets command() judge the runs through question(),
 * text() and answers(). startCommand() has to come before a press and close() before the runs are
 * read, or runs of two presses mix and the last one lacks its snapshot. afterTheEnd() goes over
 * the whole file once the results are reached.
 */
#include "QuestionWalk.h"

#include "IoError.h"
#include "LogWriter.h"
#include "Session.h"
#include "StepDriver.h"
#include "TextReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <bitset>
#include <optional>
#include <set>

namespace {

using Routine = ChainWatcher::Routine;
using Severity = Finding::Severity;

// Eight pixels a byte: the walk needs no real fonts, only labels that size themselves.
class PlainMeasure : public TextMeasure {
public:
    // Code page 1251 has one byte a character, so a caption of 5 characters measures 40 by 20,
    // whichever control asks.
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

// One routine of the keyword chain: the line it was entered on, the lines it read, and what it
// left behind.
struct RoutineRun {
    Routine routine;
    // The look-ahead line when the routine started. It was read before that moment, so it is not
    // among `reads`.
    int entry = 0;
    // In reading order. When a section was closed properly, the last entry is the look-ahead line,
    // on which the next routine is entered.
    std::vector<int> reads;
    // State and window are copies, because later routines of the same command go on changing the
    // live ones.
    TestState state;
    WindowModel window;
    std::bitset<kControlCount> touched; // controls the routine changed
};

// Records which routine read which line during one command of the step driver.
class Recorder : public ChainWatcher {
public:
    explicit Recorder(Session& s)
        : s_(s) {}

    void routineStarts(Routine routine) override {
        // Nothing announces the end of a routine: the start of the next one ends it, or a call of
        // close() from outside.
        close();
        // Changes made up to here belong to no routine and are dropped, or they would turn up in
        // `touched`.
        s_.window.takeChanges();
        // The window copy is only a placeholder; close() overwrites it together with the state and
        // fills in `touched`.
        runs.push_back({routine, lastRead, {}, {}, s_.window, {}});
        open_ = true;
    }
    void lineRead(size_t number) override {
        // Updated even while no routine is open, since the next run takes its entry line from
        // here.
        lastRead = static_cast<int>(number);
        if (open_)
            runs.back().reads.push_back(lastRead);
    }
    // Takes down what the routine still running has left.
    void close() {
        // A second call does nothing, so command() and the following startCommand() can both close
        // the same run.
        if (!open_)
            return;
        RoutineRun& run = runs.back();
        run.state = s_.state;
        run.window = s_.window;
        run.touched = s_.window.takeChanges().controls;
        open_ = false;
    }
    void startCommand() {
        close();
        // Pointers into `runs` end here. `lastRead` is kept on purpose: the look-ahead line
        // carries over from one press to the next.
        runs.clear();
    }

    std::vector<RoutineRun> runs;
    int lastRead = 0; // the number of the look-ahead line

private:
    Session& s_;
    bool open_ = false;
};

// Makes a temporary folder the working directory for as long as it lives.
class WorkingFolder {
public:
    WorkingFolder()
        : previous_(QDir::currentPath()) {
        // The working directory belongs to the whole process, so while this object lives, relative
        // paths used by other code resolve here as well.
        QDir::setCurrent(dir_.path());
    }
    // The body runs before `dir_` is destroyed, so the process has left the folder when
    // QTemporaryDir removes it; Windows does not delete a current directory.
    ~WorkingFolder() { QDir::setCurrent(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    bool isValid() const { return dir_.isValid(); }
    bool write(const char* name, const QByteArray& bytes) const {
        QFile f(dir_.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

private:
    QTemporaryDir dir_;
    QString previous_;
};

const char* const kKeywords[] = {"STYLE 1", "STYLE 2", "STYLE 3", "STYLE 4", "#",
                                 "QWST:",   "END.",    "GOTHIC:", "+",       "EXIT"};

bool isKeyword(const Bytes& line) {
    // The comparison is exact: "END. " with a blank or "end." is no keyword. misfit() depends on
    // this to tell such slips apart.
    return std::any_of(std::begin(kKeywords), std::end(kKeywords),
                       [&](const char* k) { return line == k; });
}

// A line as the teacher wrote it, in quotes so that blanks at its ends show.
QString quoted(const Bytes& line) {
    return QStringLiteral("«%1»").arg(cp1251::decode(line));
}

QString lineRange(int first, int last) {
    return first == last ? QStringLiteral("строка %1").arg(first)
                         : QStringLiteral("строки %1–%2").arg(first).arg(last);
}

// Latin capitals that Cyrillic letters of the same look stand in for, when a keyword is typed
// on a Russian keyboard layout.
QString latinLookAlikes(const QString& text) {
    // The two strings pair up by position, so a letter added to one needs its partner at the same
    // place in the other.
    static const QString cyrillic = QStringLiteral("АВЕКМНОРСТХУ");
    static const QString latin = QStringLiteral("ABEKMHOPCTXY");
    QString out = text;
    for (QChar& c : out) {
        // The lookup ignores case but yields a capital: a small Cyrillic «е» is found at index 2
        // and becomes a Latin "E". Latin letters are not found and stay as typed.
        const qsizetype i = cyrillic.indexOf(c.toUpper());
        if (i >= 0)
            c = latin[i];
    }
    return out;
}

// Why a line is not the keyword that the chain wants at this place.
QString misfit(const Bytes& line, const QString& wanted) {
    // The first test that fits gives the message, so their order matters. "EXIT " is no exact
    // keyword but becomes one when trimmed, so it is put down to a blank; " exit" fails that test
    // and is caught by the one for capitals, which also works on the trimmed text. Only a line
    // that fits none of them is called unknown.
    const QString text = cp1251::decode(line);
    const QString trimmed = text.trimmed();
    const Bytes trimmedBytes = cp1251::encode(trimmed);
    if (text.isEmpty())
        return QStringLiteral("пустая строка, а здесь должна стоять %1").arg(wanted);
    if (isKeyword(line))
        return QStringLiteral("здесь стоит %1, а должна стоять %2").arg(quoted(line), wanted);
    if (trimmed != text && isKeyword(trimmedBytes))
        return QStringLiteral("лишний пробел в %1: ключевое слово пишется без пробелов до и после")
            .arg(quoted(line));
    if (isKeyword(cp1251::encode(trimmed.toUpper())))
        return QStringLiteral("%1 — ключевое слово пишется заглавными буквами: «%2»")
            .arg(quoted(line), trimmed.toUpper());
    if (isKeyword(cp1251::encode(latinLookAlikes(trimmed))))
        return QStringLiteral(
                   "в %1 русские буквы вместо латинских: наберите «%2» в английской раскладке")
            .arg(quoted(line), latinLookAlikes(trimmed));
    return QStringLiteral("неизвестная строка %1, а здесь должна стоять %2")
        .arg(quoted(line), wanted);
}

const QString kQuestionStart = QStringLiteral("строка «STYLE 1»…«STYLE 4», «#» или «EXIT»");

// The routine that ran last decides which keyword the chain waits for. After the answers the chain
// stands between questions, so a question start or "EXIT" will do.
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

class Walker {
public:
    Walker(FileCheck& check, Session& s, Recorder& rec, std::vector<Bytes> lines)
        : check_(check)
        , s_(s)
        , rec_(rec)
        , lines_(std::move(lines))
        , total_(static_cast<int>(lines_.size())) {}

    void run();

private:
    const Bytes& line(int n) const {
        // Numbers outside the file, 0 included, give an empty line, so a look-ahead number past
        // the end can be passed in unchecked.
        static const Bytes empty;
        return n >= 1 && n <= total_ ? lines_[static_cast<size_t>(n - 1)] : empty;
    }
    bool pastEnd(int n) const { return n > total_; }
    ReadLine read(int n) const {
        const Bytes& b = line(n);
        return {n, QByteArray(b.data(), static_cast<qsizetype>(b.size()))};
    }
    // The question that the command under way has started, if any.
    ShownQuestion* current() {
        // The place is kept as an index because push_back in question() can move the elements; do
        // not hold this pointer across such a call.
        return current_ < 0 ? nullptr : &check_.questions[static_cast<size_t>(current_)];
    }
    bool readsPastEnd(const RoutineRun& run) const {
        return std::any_of(run.reads.begin(), run.reads.end(), [&](int n) { return pastEnd(n); });
    }
    void error(int line, const QString& text) { check_.add(line, Severity::Error, text); }
    void warning(int line, const QString& text) { check_.add(line, Severity::Warning, text); }

    // Each returns false when the test can go no further.
    bool command();
    bool stall();
    // `styleRun` is null when the command met no style line before the "#".
    bool question(const RoutineRun& run, const RoutineRun* styleRun);
    void text(const RoutineRun& run);
    void answers(const RoutineRun& run);
    void options(const RoutineRun& run);
    void items(const RoutineRun& run);
    void typed(const RoutineRun& run);
    void record(const RoutineRun& run, ShownQuestion& q) const;
    void afterTheEnd(int exitLine);

    FileCheck& check_;
    Session& s_;
    Recorder& rec_;
    std::vector<Bytes> lines_;
    // Must stay declared after `lines_`: members are initialised in order of declaration, and the
    // constructor takes this from the size of `lines_` once the lines have been moved in.
    int total_;
    std::set<int> questionLines_; // the "#" lines that started a question
    std::set<int> stopLines_;     // where the chain stopped, reported once each
    int number_ = 0;              // the number of the question on screen
    int current_ = -1;            // its place in the check's questions, or -1
};

void Walker::run() {
    if (total_ == 0) {
        error(0, QStringLiteral("файл пуст"));
        return;
    }
    bool going = true;
    rec_.startCommand();
    Button4Click(s_);
    going = command();
    // Each forward press that does not stop reads at least one line.
    for (int press = 0; going && press <= total_ + 2; ++press) {
        // The loop allows total_ + 3 presses, 13 for a file of 10 lines, so that a walk without
        // progress ends as well.
        rec_.startCommand();
        try {
            Button1Click(s_);
        } catch (const FloatError&) {
            error(rec_.lastRead,
                  QStringLiteral("тест кончается здесь, а программа не насчитала ни одного "
                                 "вопроса (нет строк «#» до «EXIT»): вместо оценки ученик "
                                 "увидит сообщение об ошибке"));
            // No results screen comes up in this case, so `reachesEnd` stays false and
            // afterTheEnd() is not run.
            return;
        }
        if (!s_.state.running) {
            check_.reachesEnd = true;
            afterTheEnd(rec_.lastRead);
            return;
        }
        going = command();
    }
}

bool Walker::command() {
    // The last routine has no successor to close it, so its snapshot is taken here, before
    // anything looks at the runs.
    rec_.close();
    // Reset for each command, so that text or answers met without a "#" are not added to the
    // question before.
    current_ = -1;
    const auto& runs = rec_.runs;
    if (runs.empty()) {
        // "EXIT" is acted on by the next forward press; anything else stops the test here.
        if (s_.state.line == "EXIT" && !pastEnd(rec_.lastRead))
            return true;
        return stall();
    }
    // Points into `runs`, which does not change before the next startCommand(). Together with the
    // two flags it tells which parts of the question this command has passed, since the chain can
    // also be entered at "QWST:" or "GOTHIC:".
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
    // Once the answers are done the question is complete. If the line the chain stopped on fits
    // nothing, the next press starts no routine and stall() reports it.
    if (last.routine == Routine::VARIANTJ_OTVETOV)
        return true;
    // The chain stopped inside a question: it shows in part.
    const int at = rec_.lastRead;
    if (pastEnd(at)) {
        error(total_, QStringLiteral("файл кончился посреди вопроса %1").arg(number_));
        return false;
    }
    QString cause = misfit(line(at), wantedAfter(last.routine));
    if (last.routine == Routine::Napisatj_vopros && last.reads.size() >= 2)
        cause += QStringLiteral(" (текст вопроса закрыла «END.» на строке %1)")
                     .arg(last.reads[last.reads.size() - 2]);
    if (stopLines_.insert(at).second)
        error(at,
              cause + QStringLiteral(". Вопрос %1 покажется не полностью, и тест дальше не пойдёт")
                          .arg(number_));
    // The walk goes on for one more press. If that starts no routine, stall() finds the line
    // already in `stopLines_` and ends the walk without a second finding.
    return true;
}

bool Walker::stall() {
    // Three cases end up here: the file has run out, the line was already reported by command(),
    // or it is a new line that cannot start a question. In the last case the wording depends on
    // `number_`, which is still 0 if no "#" has been taken up yet.
    const int at = rec_.lastRead;
    if (pastEnd(at)) {
        error(total_, QStringLiteral("файл кончился, а строки «EXIT» тест не встретил: ученик "
                                     "останется на последнем вопросе, и тест закончится только "
                                     "по времени"));
        return false;
    }
    if (!stopLines_.insert(at).second)
        return false;
    const QString where =
        number_ == 0
            ? QStringLiteral(". После «Начать проверку знаний» ученик увидит пустой вопрос, и "
                             "тест не пойдёт дальше")
            : QStringLiteral(". Тест здесь остановится: «Вперед» будет снова проверять вопрос "
                             "%1, а следующий не покажет (конец только по времени)")
                  .arg(number_);
    error(at, misfit(line(at), kQuestionStart) + where);
    return false;
}

bool Walker::question(const RoutineRun& run, const RoutineRun* styleRun) {
    const int at = run.entry;
    number_ = run.state.question_no;
    // A routine that read nothing still stands on its "#", so pressing on would not lead past it.
    // The walk ends without adding a question.
    if (run.reads.empty()) {
        error(at, QStringLiteral("перед «#» нет строки «STYLE n»: после вопроса с вводом ответа "
                                 "стиль не переносится, и тест здесь остановится — номер вопроса "
                                 "будет расти, а вопрос не сменится"));
        return false;
    }
    questionLines_.insert(at);
    ShownQuestion q;
    q.number = number_;
    // Without a style line this is the style still in force from before.
    q.style = run.state.style;
    q.firstLine = at;
    if (styleRun != nullptr) {
        q.firstLine = styleRun->entry;
        q.styleLine = read(styleRun->entry);
    }
    current_ = static_cast<int>(check_.questions.size());
    check_.questions.push_back(std::move(q));
    if (styleRun != nullptr)
        return true;
    // A missing style line is not an error in itself: a later question of style 1 or 2 simply goes
    // on with the style before it and gets no finding here.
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
    if (ShownQuestion* q = current()) {
        // Done before the check for a missing "END.", so an unclosed text is kept too. The bound
        // `i + 1` leaves out the last read, which is the look-ahead line.
        for (size_t i = 0; i + 1 < run.reads.size() && line(run.reads[i]) != "END."; ++i)
            if (!pastEnd(run.reads[i]))
                q->text.push_back(read(run.reads[i]));
    }
    if (readsPastEnd(run)) {
        error(run.entry, QStringLiteral("после текста вопроса %1 нет строки «END.»: файл кончился")
                             .arg(number_));
        return;
    }
    const auto& r = run.reads;
    const int rows = static_cast<int>(r.size()) - 2; // the reads end with "END." and one more
    // Ten lines of text make 12 reads, so `rows` is 10, and the lines that do not fit run from
    // r[8], the ninth, to r[12 - 3] = r[9], the tenth.
    if (rows > static_cast<int>(layout::kTextRows.size()))
        warning(r[8], QStringLiteral("в тексте вопроса %1 строк: %2; на экране помещаются 8, "
                                     "остальные ученик не увидит (%3)")
                          .arg(number_)
                          .arg(rows)
                          .arg(lineRange(r[8], r[r.size() - 3])));
    if (ShownQuestion* q = current()) {
        QStringList& shown = q->rows;
        // Taken from the window snapshot and not from the file, so the rows are the captions as
        // this routine left them. The live window may have moved on.
        for (int k = 0; k < std::min<int>(rows, 8); ++k)
            shown << cp1251::decode(run.window[layout::kTextRows[static_cast<size_t>(k)]].caption);
    }
}

void Walker::answers(const RoutineRun& run) {
    // Recorded ahead of the checks so that unclosed answers are kept. Without a "#" in this
    // command there is no question to fill, and only findings are made.
    if (ShownQuestion* q = current())
        record(run, *q);
    // options(), items() and typed() find the lines by their place in the reads and count back
    // from the end, which works only if the section was closed and the line after it exists.
    if (readsPastEnd(run)) {
        error(run.entry, QStringLiteral("ответы вопроса %1 не закрыты строкой «END.»: файл "
                                        "кончился")
                             .arg(number_));
        return;
    }
    switch (run.state.style) {
    case 1:
    case 2:
        options(run);
        break;
    case 3:
        items(run);
        break;
    case 4:
        typed(run);
        break;
    default:
        break;
    }
}

// Takes down what the answer routine read, as it reads it: the last read is the line after the
// section, which the chain goes on with.
void Walker::record(const RoutineRun& run, ShownQuestion& q) const {
    const auto& r = run.reads;
    // Leaves out the look-ahead line; the test for empty keeps the unsigned subtraction from
    // wrapping round.
    const size_t section = r.empty() ? 0 : r.size() - 1;
    switch (run.state.style) {
    case 1:
    case 2:
        // A mark line and its option text; past the fourth option, mark lines alone.
        for (size_t p = 0; p < section && line(r[p]) != "END.";) {
            if (q.options.size() < 4 && p + 1 < section) {
                q.options.push_back({read(r[p]), read(r[p + 1])});
                // An "END." in the place of an option text is stored as that text and closes the
                // list as well, the case that options() reports as an error.
                if (line(r[p + 1]) == "END.")
                    break;
                p += 2;
            } else {
                ++p;
            }
        }
        break;
    case 3:
        // The test against `section` stops the copying where the reads break off, so a short
        // section fills only the items it has.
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

void Walker::options(const RoutineRun& run) {
    const bool single = run.state.style == 2;
    const auto& boxes = single ? layout::kRadioButtons : layout::kCheckBoxes;
    const auto& r = run.reads;
    // An option counts as shown if the routine changed its control. The count stops at the first
    // control left alone.
    int shown = 0;
    while (shown < 4 && run.touched.test(index(boxes[static_cast<size_t>(shown)])))
        ++shown;
    const int listEnd = r[r.size() - 2];
    // A closed list has 2 * shown + 2 reads: the pairs, the "END." and the look-ahead line. One
    // read fewer, with "END." as the last text, means that it was used up as a caption: for 3
    // options that is 7 reads, with the "END." in r[5].
    const bool endAsText = shown > 0 && static_cast<int>(r.size()) == 2 * shown + 1 &&
                           line(r[static_cast<size_t>(2 * shown - 1)]) == "END.";
    if (endAsText)
        error(listEnd, QStringLiteral("«END.» стоит на месте текста варианта %1: он станет "
                                      "подписью варианта и закроет список, а строки после него "
                                      "пойдут как следующий вопрос")
                           .arg(shown));
    if (shown < 4) {
        // The controls from `shown` on were not changed by this routine, so the snapshot still has
        // their old captions, and the message can quote them.
        QStringList stale;
        for (int i = shown; i < 4; ++i)
            stale << QStringLiteral("%1 «%2»").arg(i + 1).arg(
                cp1251::decode(run.window[boxes[static_cast<size_t>(i)]].caption));
        const QString controls = single ? QStringLiteral("кнопки") : QStringLiteral("флажки");
        error(listEnd, QStringLiteral("в вопросе %1 вариантов %2 из 4: %3 %4 останутся на экране "
                                      "с прежними подписями и будут оцениваться по прежним "
                                      "отметкам")
                           .arg(number_)
                           .arg(shown)
                           .arg(controls, stale.join(QStringLiteral(", "))));
    }
    // With four options shown and 12 reads, 12 - 2 - 8 leaves 2 extra lines, r[8] and r[9]. When
    // "END." became a caption the result is -1.
    const int dropped = static_cast<int>(r.size()) - 2 - 2 * shown;
    if (!endAsText && dropped > 0)
        warning(r[static_cast<size_t>(2 * shown)],
                QStringLiteral("в вопросе %1 вариантов больше четырёх: лишние не показываются и "
                               "не оцениваются (%2)")
                    .arg(number_)
                    .arg(lineRange(r[static_cast<size_t>(2 * shown)], r[r.size() - 3])));
    std::vector<int> plusLines;
    for (int i = 0; i < shown; ++i) {
        const int markLine = r[static_cast<size_t>(2 * i)];
        const QString mark = cp1251::decode(line(markLine));
        // The routine's own verdict comes first. Only a mark that it did not accept is trimmed, to
        // find a "+ " that the teacher probably took for a "+".
        if (run.state.marks[static_cast<size_t>(i)])
            plusLines.push_back(markLine);
        else if (mark.trimmed() == QStringLiteral("+"))
            error(markLine, QStringLiteral("отметка %1 с пробелом не считается за «+»: вариант %2 "
                                           "будет считаться неверным")
                                .arg(quoted(line(markLine)))
                                .arg(i + 1));
    }
    // The number of "+" marks is judged for style 2 alone; a style 1 question with none or several
    // gets no finding.
    if (!single)
        return;
    if (plusLines.empty()) {
        error(run.entry, QStringLiteral("в вопросе %1 с одним верным ответом ни один вариант не "
                                        "отмечен «+»: ответ ученика не засчитается никогда")
                             .arg(number_));
    } else if (plusLines.size() > 1) {
        QStringList at;
        for (int n : plusLines)
            at << QString::number(n);
        error(plusLines.front(),
              QStringLiteral("в вопросе %1 с одним верным ответом «+» стоит у нескольких "
                             "вариантов (строки %2): верным считается только последний, вариант "
                             "%3")
                  .arg(number_)
                  .arg(at.join(QStringLiteral(", ")))
                  .arg(run.state.right_radio));
    }
}

void Walker::items(const RoutineRun& run) {
    const auto& r = run.reads;
    const auto& pairs = run.state.key_pairs;
    // The first four reads are taken as left items whatever they hold, so an "END." among them
    // does not close the section.
    for (size_t k = 0; k < 4; ++k)
        if (line(r[k]) == "END.")
            error(r[k], QStringLiteral("«END.» стоит среди левых пунктов соединения (пункт %1): "
                                       "левых пунктов должно быть ровно четыре")
                            .arg(k + 1));
    // The closing "END." is included, so a correct question has 10 - 5 = 5 and passes both tests
    // below. Three right items make 9 reads and give 4: the "END." has slipped into fourth place.
    // Six make 12 reads and give 7, with r[8] and r[9] too many.
    const int rights = static_cast<int>(r.size()) - 5; // four left items, the look-ahead line
    const int listEnd = r[r.size() - 2];
    if (rights <= 4)
        error(listEnd, QStringLiteral("правых пунктов в вопросе %1 только %2 из 4: строка «END.» "
                                      "станет правым пунктом %3, и ученик увидит её")
                           .arg(number_)
                           .arg(rights - 1)
                           .arg(rights));
    else if (rights > 5)
        warning(r[8], QStringLiteral("правых пунктов в вопросе %1 больше четырёх: лишние не "
                                     "показываются (%2)")
                          .arg(number_)
                          .arg(lineRange(r[8], r[r.size() - 3])));
    // Each item is compared with those before it on the same side, and the search stops at the
    // first match. Three equal items therefore give two findings: the second with the first, and
    // the third with the first.
    const auto repeats = [&](bool left) {
        for (size_t b = 1; b < 4; ++b) {
            for (size_t a = 0; a < b; ++a) {
                const Bytes& first = left ? pairs[a].left : pairs[a].right;
                const Bytes& second = left ? pairs[b].left : pairs[b].right;
                if (first != second || first == "END.")
                    continue;
                // The left items are reads 0 to 3 and the right ones 4 to 7, hence the shift by 4.
                error(r[left ? b : b + 4],
                      QStringLiteral("%1 пункт %2 повторяется (строки %3 и %4): пары сравниваются "
                                     "по тексту, одинаковые пункты не различить, и баллы "
                                     "посчитаются неверно")
                          .arg(left ? QStringLiteral("левый") : QStringLiteral("правый"))
                          .arg(quoted(first))
                          .arg(r[left ? a : a + 4])
                          .arg(r[left ? b : b + 4]));
                break;
            }
        }
    };
    repeats(true);
    repeats(false);
}

void Walker::typed(const RoutineRun& run) {
    const auto& r = run.reads;
    // A typed question reads the answer first and then one closing line.
    const int answerLine = r[0];
    const QString answer = cp1251::decode(run.state.right_text);
    // Split off first because front() and back() below need a string that is not empty.
    if (answer.isEmpty()) {
        warning(answerLine,
                QStringLiteral("пустой ответ в вопросе %1: верным будет пустое поле").arg(number_));
    } else {
        // The answer box turns every letter typed into a capital.
        if (answer.toUpper() != answer)
            error(answerLine, QStringLiteral("ответ %1 содержит строчные буквы, а поле ответа "
                                             "печатает только заглавные: ответ не совпадёт "
                                             "никогда. Напишите «%2»")
                                  .arg(quoted(run.state.right_text), answer.toUpper()));
        if (answer.front().isSpace() || answer.back().isSpace())
            error(answerLine, QStringLiteral("ответ %1 начинается или кончается пробелом: "
                                             "ученик его не увидит, и ответ без пробела не "
                                             "засчитается")
                                  .arg(quoted(run.state.right_text)));
    }
    // The closing line is skipped whatever it holds, so a "STYLE 2" here would be lost to the next
    // question. Other text or a blank line in its place does no such harm and gets no finding.
    const int closing = r[1];
    if (isKeyword(line(closing)) && line(closing) != "END.")
        error(closing, QStringLiteral("после ответа (строка %1) нет замыкающей строки: "
                                      "строка %2 будет пропущена как замыкающая. Вставьте "
                                      "«END.» после ответа")
                           .arg(answerLine)
                           .arg(quoted(line(closing))));
}

// `exitLine` is the line the test ended on. The walk must be over by now: `questionLines_` has to
// be complete, or a "#" that did start a question would be reported.
void Walker::afterTheEnd(int exitLine) {
    int firstExit = 0;
    // The search ends at the first "EXIT", since the program counts "#" lines only that far. A "#"
    // inside a text or an answer section is counted there although it started no question.
    for (int n = 1; n <= total_ && firstExit == 0; ++n) {
        if (line(n) == "EXIT")
            firstExit = n;
        else if (line(n) == "#" && !questionLines_.contains(n))
            error(n, QStringLiteral("строка «#» здесь не начинает вопрос, но программа считает "
                                    "её вопросом: время теста больше на 20 сек., максимум — на 4 "
                                    "балла, и оценка выйдет ниже"));
    }
    // An "EXIT" above the one that ended the test was read as part of a question.
    if (firstExit != 0 && firstExit < exitLine)
        error(firstExit, QStringLiteral("«EXIT» стоит внутри вопроса: программа перестаёт "
                                        "считать вопросы на этой строке, и вопросы после неё не "
                                        "войдут во время и в максимум баллов"));
    for (int n = exitLine + 1; n <= total_; ++n) {
        // Blank lines at the end of the file are let pass. The first line with text gives a single
        // warning for the whole rest.
        if (!cp1251::decode(line(n)).trimmed().isEmpty()) {
            warning(n, QStringLiteral("после «EXIT» есть строки, программа их не читает (%1)")
                           .arg(lineRange(exitLine + 1, total_)));
            break;
        }
    }
}

} // namespace

// Findings are added in the order of the walk, which is not always line order, and are not sorted
// here. If the folder cannot be set up, the totals in `check` stay as they were passed in.
void walkQuestions(const QByteArray& bytes, FileCheck& check) {
    // Declared first and so destroyed last: the reader, the log and the session are gone before
    // the folder is removed.
    WorkingFolder folder;
    if (!folder.isValid() || !folder.write(files::kQuestions, bytes) ||
        !folder.write(files::kSettings, "close;\r\n") || !folder.write(files::kResultsLog, "")) {
        check.add(0, Finding::Severity::Error,
                  QStringLiteral("не удалось создать временную папку для проверки"));
        return;
    }
    // Walker looks up the recorded line numbers in this list, so it has to be split just as the
    // program's routines count lines; TextReader does the splitting.
    std::vector<Bytes> lines;
    TextReader reader;
    reader.open(files::kQuestions);
    while (!reader.eof()) {
        lines.emplace_back();
        reader.readLine(lines.back());
    }
    reader.close();

    PlainMeasure measure;
    WindowModel window(&measure);
    LogWriter log;
    log.open_log(files::kResultsLog);
    FirstOrder random;
    Session s(window, log, random);
    Recorder recorder(s);
    // Has to be set before the first press, or the recorder hears of no routine and no line.
    s.watcher = &recorder;
    try {
        Walker(check, s, recorder, std::move(lines)).run();
    } catch (const std::exception& e) {
        // Findings made before the exception are kept, and the totals below are still taken from
        // the session.
        check.add(0, Finding::Severity::Error,
                  QStringLiteral("проверка прервана: %1").arg(QString::fromUtf8(e.what())));
    }
    check.questionCount = s.state.question_count;
    check.timeTotal = s.state.time_total;
    // Four points a question: 5 counted questions make 20.
    check.maxPoints = s.state.question_count * 4;
    log.close_log();
}
