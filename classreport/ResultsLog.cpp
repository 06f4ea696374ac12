/*
 * Turns results logs into attempts and then adds to them the choices kept in side files.
 * readResultsLog feeds each line to a LogParser, which holds at most one unfinished check and one
 * open attempt; a finished check goes through place(), a grade line through grade(), and close()
 * moves the attempt to the ClassLogs. What a line means often depends on the lines before it, so
 * they must arrive in file order and end() must follow the last. readChoiceFile finds its attempts
 * by the name line and turn the parser recorded, so it has to run after the log of the same source
 * is read.
 */
#include "ResultsLog.h"

#include "Cp1251.h"
#include "IoError.h"
#include "LogLines.h"
#include "TextReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>

// Leaves out atTimeOut, which is checked after the grade line, but counts a complete check whose
// number is damaged.
int Attempt::points() const {
    int sum = 0;
    for (const QuestionCheck& c : beforeGrade)
        sum += c.complete ? c.points : 0;
    return sum;
}

// Assigns in log order with the time-out check last, so a later check replaces an earlier one. A
// later broken check is skipped and does not erase an earlier complete one.
std::map<int, int> Attempt::pointsByQuestion() const {
    std::map<int, int> byNumber;
    for (const QuestionCheck& c : beforeGrade)
        if (c.complete && !c.numberDamaged)
            byNumber[c.number] = c.points;
    if (atTimeOut && atTimeOut->complete && !atTimeOut->numberDamaged)
        byNumber[atTimeOut->number] = atTimeOut->points;
    return byNumber;
}

// The pointer leads into `chosen` and holds only while that list is left unchanged.
const choices::Given* Attempt::chosenFor(int number, int style) const {
    if (!chosen)
        return nullptr;
    for (const choices::Given& g : *chosen)
        if (g.question == number && g.style == style)
            return &g;
    return nullptr;
}

// Follows the same choice of checks as pointsByQuestion, limited to 1..count; keep the two in
// step. A count of 3 gives four elements and a negative count gives one. The pointers lead into
// this attempt, so they must not be used once it is changed or gone.
std::vector<const QuestionCheck*> Attempt::checksByQuestion(int count) const {
    std::vector<const QuestionCheck*> byNumber(static_cast<size_t>(std::max(count, 0)) + 1);
    const auto take = [&](const QuestionCheck& c) {
        if (c.complete && !c.numberDamaged && c.number >= 1 && c.number <= count)
            byNumber[static_cast<size_t>(c.number)] = &c;
    };
    for (const QuestionCheck& c : beforeGrade)
        take(c);
    if (atTimeOut)
        take(*atTimeOut);
    return byNumber;
}

namespace {

bool isVerdictLine(const Bytes& text) {
    return loglines::readOptionVerdict(text) || loglines::readSingleVerdict(text) ||
           loglines::readRightAnswerLine(text) || loglines::readTypedAnswerLine(text) ||
           loglines::readTypedVerdict(text);
}

// Tells whether the piece before a glued name line is a full line of the log by itself and can be
// read as one.
bool isWholeLine(const Bytes& text) {
    return isVerdictLine(text) || loglines::readNameLine(text) ||
           loglines::readQuestionHeader(text) || loglines::readGradeLine(text);
}

class LogParser {
public:
    LogParser(const QString& source, ClassLogs& out)
        : source_(source)
        , out_(out) {}

    void line(int n, const Bytes& text);
    void end();

private:
    struct Pending {
        QuestionCheck check;
        int read = 0; // verdict lines read so far
    };

    // A line that is not torn.
    void wholeLine(int n, const Bytes& text);
    // The part of a torn line before the name line glued onto it.
    void cutLine(int n, const Bytes& text);
    bool verdict(const Bytes& text);
    void place(const QuestionCheck& check);
    // Gives up a check whose verdict lines are missing: the attempt stays, without its points.
    void abandon(const QString& text);
    void grade(int n, int value);
    void open(int line);
    void close();
    void problem(int line, const QString& text) { out_.problems.push_back({source_, line, text}); }

    QString source_;
    ClassLogs& out_;
    QString pupil_;
    // Kept apart from pupil_, because a name line may hold an empty name.
    bool named_ = false;
    int nameLine_ = 0;      // of the last name line
    int attemptsInRun_ = 0; // attempts since the last name line
    std::optional<Attempt> current_;
    std::optional<Pending> pending_;
    // Held back until the next check shows whether it belongs to this attempt or to a restart.
    std::optional<int> secondGrade_;
    // Lets the repeated check of the last question be dropped once per attempt.
    bool rechecked_ = false;
};

void LogParser::line(int n, const Bytes& text) {
    // The rest is passed through line() again, since another name line may be glued further on.
    // Each round drops at least one byte, so the recursion ends.
    if (const size_t glued = loglines::gluedNameLine(text); glued > 0) {
        cutLine(n, text.substr(0, glued));
        line(n, text.substr(glued));
        return;
    }
    wholeLine(n, text);
}

void LogParser::cutLine(int n, const Bytes& text) {
    Bytes head = text;
    // The piece is never empty, because line() calls here only with an offset above zero.
    if (head.back() == '\r')
        head.pop_back();
    // A full piece takes the normal path and may complete the pending check; the problem below is
    // recorded in either case.
    if (isWholeLine(head))
        wholeLine(n, head);
    else if (pending_)
        // What is left of the line belongs to no check: the check it was part of is broken,
        // and the name line that follows closes the attempt without a grade.
        abandon(QStringLiteral("проверка вопроса %1 оборвана: программа была прервана"));
    problem(n, QStringLiteral("строка оборвана (программа была прервана), и к ней приклеена "
                              "строка «Имя ученика:» следующего запуска; они прочитаны "
                              "раздельно: «%1»")
                   .arg(cp1251::decode(head)));
}

// A pending check gets the first look at each line. A line it refuses breaks the check, and is
// then read afresh as a name, header or grade, so nothing after the break is lost.
void LogParser::wholeLine(int n, const Bytes& text) {
    if (pending_) {
        if (verdict(text))
            return;
        abandon(QStringLiteral("проверка вопроса %1 оборвана: после заголовка нет всех строк "
                               "с ответами"));
    }
    if (const auto name = loglines::readNameLine(text)) {
        // close() adds the ended attempt to attemptsInRun_, so the reset to 0 below must come
        // after it.
        close();
        pupil_ = cp1251::decode(*name);
        named_ = true;
        nameLine_ = n;
        attemptsInRun_ = 0;
        return;
    }
    if (const auto header = loglines::readQuestionHeader(text)) {
        pending_ = Pending{};
        pending_->check.number = header->question_no;
        pending_->check.style = header->style;
        pending_->check.line = n;
        // No verdict line will come to finish such a check, so it is placed at once, with zero
        // points.
        if (loglines::verdictLineCount(pending_->check.style) == 0) {
            place(pending_->check);
            pending_.reset();
        }
        return;
    }
    if (const auto value = loglines::readGradeLine(text)) {
        grade(n, *value);
        return;
    }
    const QString shown = cp1251::decode(text);
    // No check is waiting here, so a verdict line, though well formed, has no question to belong
    // to.
    if (isVerdictLine(text)) {
        problem(n, QStringLiteral("строка ответа без заголовка вопроса: «%1»").arg(shown));
        return;
    }
    problem(n, QStringLiteral("строка не похожа на строки журнала: «%1»").arg(shown));
}

// Takes the line as the next one the pending check expects, by its style and the lines read so
// far. On false the check is unchanged, and wholeLine gives it up.
bool LogParser::verdict(const Bytes& text) {
    Pending& p = *pending_;
    QuestionCheck& c = p.check;
    bool fits = false;
    switch (c.style) {
    case 1:
    case 3:
        // Options must come in order from 1: with two lines read only option 3 is accepted. If
        // options 1 and 3 of four are judged right, points is 2 and judgedRight is 1 + 4 = 5.
        if (const auto v = loglines::readOptionVerdict(text); v && v->option == p.read + 1) {
            fits = true;
            c.points += v->right ? 1 : 0;
            c.judgedRight |= v->right ? 1u << p.read : 0u;
        }
        break;
    case 2:
        if (const auto right = loglines::readSingleVerdict(text)) {
            fits = true;
            c.points = *right ? 4 : 0;
        }
        break;
    case 4:
        // Style 4 has a fixed order: the right answer, which is only recognised, then the typed
        // text, which is kept, then the verdict that gives 4 points or 0.
        if (p.read == 0) {
            fits = loglines::readRightAnswerLine(text).has_value();
        } else if (p.read == 1) {
            if (const auto typed = loglines::readTypedAnswerLine(text)) {
                fits = true;
                c.typed = cp1251::decode(*typed);
            }
        } else if (const auto right = loglines::readTypedVerdict(text)) {
            fits = true;
            c.points = *right ? 4 : 0;
        }
        break;
    default:
        break;
    }
    if (!fits)
        return false;
    if (++p.read == loglines::verdictLineCount(c.style)) {
        // `c` refers into pending_, so the check must be placed, and thereby copied, before the
        // reset.
        place(c);
        pending_.reset();
    }
    return true;
}

// Decides which attempt a finished or broken check belongs to. Before a grade it simply joins the
// open attempt; after one it is the question on screen at time-out, a repeat to drop, or the start
// of a restart.
void LogParser::place(const QuestionCheck& check) {
    if (current_ && current_->grade) {
        Attempt& a = *current_;
        const bool first = check.number == 1;
        if (a.gradedTwice) {
            const int last = a.beforeGrade.empty() ? 0 : a.beforeGrade.back().number;
            // For example checks up to 20, two grade lines, then 20 again: that last check is
            // dropped. Tested before the restart case, so in a test of one question the first such
            // check counts as the repeat.
            if (check.number == last && !rechecked_) {
                // The countdown ran out after the forward button: the last question is checked
                // again, and the program counts it nowhere.
                rechecked_ = true;
                return;
            }
            if (first && secondGrade_) {
                // The second grade line came from a restart that ran out of time on its first
                // question.
                a.gradedTwice = false;
                // close() clears secondGrade_ and moves the attempt away, so the grade is taken
                // out and gradedTwice is corrected before the call.
                const int grade = *secondGrade_;
                close();
                open(check.line);
                current_->grade = grade;
                current_->atTimeOut = check;
                current_->end = Attempt::End::Countdown;
                return;
            }
        }
        // After checks 1 to 5 and a grade, a check of 6 is the time-out question, but a check of 1
        // means a restart. With no checks before the grade, question 1 can itself be the time-out
        // question.
        if (!a.atTimeOut && !a.gradedTwice && (a.beforeGrade.empty() || !first)) {
            a.atTimeOut = check;
            a.end = Attempt::End::Countdown;
            return;
        }
        // The graded attempt can take no more checks; from here `a` must not be used, and the
        // check opens a new attempt.
        close();
    }
    if (!current_)
        open(check.line);
    current_->beforeGrade.push_back(check);
}

// `text` must hold %1 for the question number. Points already read stay in the check, but complete
// = false keeps them out of the sums. It still goes through place(), as a broken check marks the
// same place in the attempt as a whole one.
void LogParser::abandon(const QString& text) {
    QuestionCheck check = pending_->check;
    pending_.reset();
    problem(check.line, text.arg(check.number));
    check.complete = false;
    place(check);
}

void LogParser::grade(int n, int value) {
    // A check that follows becomes atTimeOut through place(), because beforeGrade is empty.
    if (!current_) {
        // The time ran out on the first question, before any check.
        open(n);
        current_->grade = value;
        current_->end = Attempt::End::Countdown;
        return;
    }
    Attempt& a = *current_;
    // Button is provisional: place() changes it to Countdown if the question on screen is checked
    // next.
    if (!a.grade) {
        a.grade = value;
        a.end = Attempt::End::Button;
        return;
    }
    // A second grade is accepted only while no time-out check has come; a third, or one after that
    // check, is reported as a problem and changes nothing.
    if (!a.gradedTwice && !a.atTimeOut) {
        a.gradedTwice = true;
        secondGrade_ = value;
        return;
    }
    problem(n, QStringLiteral("лишняя строка оценки: попытка уже закончена"));
}

// attemptsInRun_ is 0 for the first attempt after a name line and 1 for the next, which is then
// marked as a restart. readChoiceFile relies on sinceName counting this way.
void LogParser::open(int line) {
    current_ = Attempt{};
    current_->pupil = pupil_;
    current_->source = source_;
    current_->line = line;
    current_->restart = attemptsInRun_ > 0;
    current_->nameLine = nameLine_;
    current_->sinceName = attemptsInRun_;
    if (!named_)
        problem(line, QStringLiteral("попытка без строки «Имя ученика:» перед ней"));
}

// Does nothing when no attempt is open, so it may be called at any boundary. It clears all state
// kept per attempt, so that a held second grade or a dropped repeat cannot affect the next one.
void LogParser::close() {
    if (!current_)
        return;
    if (!current_->grade)
        current_->end = Attempt::End::CutShort;
    out_.attempts.push_back(std::move(*current_));
    current_.reset();
    secondGrade_.reset();
    rechecked_ = false;
    ++attemptsInRun_;
}

void LogParser::end() {
    // The broken check is placed first, since that may itself open the attempt that close() then
    // stores.
    if (pending_)
        abandon(QStringLiteral("проверка вопроса %1 оборвана концом файла"));
    close();
}

} // namespace

bool readResultsLog(const QString& path, const QString& source, ClassLogs& into) {
    // These sizes mark where this log's rows begin, so that they can be taken back if it proves to
    // be a copy. This relies on the parser only appending.
    const size_t attemptsBefore = into.attempts.size();
    const size_t problemsBefore = into.problems.size();
    // The lines, each ended by "\n" whatever its end in the file, so that a copy with other line
    // ends is the same log; hashed a block at a time.
    QCryptographicHash content(QCryptographicHash::Md5);
    QByteArray block;
    constexpr qsizetype kBlock = 64 * 1024;
    TextReader reader;
    try {
        reader.open(QFile::encodeName(path).toStdString());
        LogParser parser(source, into);
        Bytes line;
        int n = 0;
        while (!reader.eof()) {
            reader.readLine(line);
            block.append(line.data(), static_cast<qsizetype>(line.size())).append('\n');
            if (block.size() >= kBlock) {
                content.addData(block);
                block.resize(0);
            }
            parser.line(++n, line);
        }
        // Adds the last block, which is shorter than kBlock; how the data is cut into blocks does
        // not affect the hash.
        content.addData(block);
        parser.end();
        reader.close();
    } catch (const IoError&) {
        return false;
    }
    // A log without attempts is not entered in logsRead: there is nothing to count twice, and its
    // problems stay.
    if (into.attempts.size() == attemptsBefore)
        return true;
    // The same log given twice (under two names, or a copy of it) counts once.
    const auto [first, added] = into.logsRead.try_emplace(content.result(), source);
    // The content is known only after the whole log is parsed, so a copy's attempts and problems
    // are removed afterwards and replaced by one problem for the log as a whole.
    if (!added) {
        into.attempts.erase(into.attempts.begin() + static_cast<std::ptrdiff_t>(attemptsBefore),
                            into.attempts.end());
        into.problems.erase(into.problems.begin() + static_cast<std::ptrdiff_t>(problemsBefore),
                            into.problems.end());
        into.problems.push_back({source, 0,
                                 QStringLiteral("тот же журнал, что и %1: его попытки посчитаны "
                                                "один раз")
                                     .arg(first->second)});
    }
    return true;
}

namespace {

std::optional<QByteArray> wholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading fails midway, so the error is checked apart;
    // an empty file is still a valid result.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

// Works in two passes: it first turns the byte offsets of the side file into line numbers of the
// log, then looks for the attempt with the same source, name line, turn and pupil.
bool readChoiceFile(const QString& logPath, const QString& choicesPath, const QString& source,
                    ClassLogs& into) {
    const std::optional<QByteArray> log = wholeFile(logPath);
    const std::optional<QByteArray> side = wholeFile(choicesPath);
    if (!log || !side)
        return false;
    std::vector<choices::Attempt> given = choices::read(side->toStdString());
    // The log's line that holds each offset, counted once over the log in order of the offsets.
    std::map<long long, int> lineAt;
    // The map sorts the offsets and joins equal ones, which lets the loop below count line ends in
    // a single forward pass.
    for (const choices::Attempt& a : given)
        lineAt.emplace(a.logOffset, 0);
    qsizetype counted = 0;
    int lines = 1;
    for (auto& [offset, line] : lineAt) {
        // This offset and all later ones lie past the log's end; their line stays 0, which the
        // second pass skips.
        if (offset >= log->size())
            break;
        const qsizetype upTo = static_cast<qsizetype>(offset);
        lines += static_cast<int>(
            std::count(log->constBegin() + counted, log->constBegin() + upTo, '\n'));
        counted = upTo;
        line = lines;
    }
    std::map<long long, int> seen; // side attempts met so far at each offset
    for (choices::Attempt& a : given) {
        // Counted before anything is skipped, so the turns keep step with sinceName: the first
        // side attempt at an offset has turn 0, a restart from the same name line has turn 1.
        const int turn = seen[a.logOffset]++;
        const int line = lineAt[a.logOffset];
        if (line == 0)
            continue;
        // The name line stands at the offset; the name it holds is compared with the pupil's.
        const QByteArray name = QByteArray::fromStdString(loglines::nameLine(a.name));
        // Compares raw bytes at the offset, so an offset that does not point at this pupil's name
        // line ties to nothing.
        if (log->mid(static_cast<qsizetype>(a.logOffset), name.size()) != name)
            continue;
        const QString pupil = cp1251::decode(a.name);
        for (Attempt& attempt : into.attempts) {
            if (attempt.source == source && attempt.nameLine == line && attempt.sinceName == turn &&
                attempt.pupil == pupil) {
                // The choices are moved out, so the search must stop at the first match.
                attempt.chosen = std::move(a.questions);
                break;
            }
        }
    }
    return true;
}
