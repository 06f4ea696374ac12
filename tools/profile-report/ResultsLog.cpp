/*
 * Turns the text of a results log into attempts and a list of lines that could not be placed.
 * readResultsLog decodes each line and feeds it to LogParser, which gathers a question header and
 * its verdict lines into one pending check, then places that check in the current attempt. A grade
 * line does not close an attempt, because what follows it tells a button press from a countdown; a
 * name line, a check that cannot belong to it or the end of the log does. Lines must come in file
 * order, and end must follow the last one.
 */
#include "ResultsLog.h"

#include "Cp1251.h"
#include "IoError.h"
#include "TextReader.h"

#include <QFile>
#include <QRegularExpression>

// Leaves out atTimeOut and skips incomplete checks, whatever partial points they hold.
int Attempt::points() const {
    int sum = 0;
    for (const QuestionCheck& c : beforeGrade)
        sum += c.complete ? c.points : 0;
    return sum;
}

// A question checked twice keeps the later points, and a complete check at the countdown is
// written last, so it wins. An incomplete check leaves earlier points in place.
std::map<int, int> Attempt::pointsByQuestion() const {
    std::map<int, int> byNumber;
    for (const QuestionCheck& c : beforeGrade)
        if (c.complete)
            byNumber[c.number] = c.points;
    if (atTimeOut && atTimeOut->complete)
        byNumber[atTimeOut->number] = atTimeOut->points;
    return byNumber;
}

namespace {

// The lines of a results log, exactly as the program writes them.
const QString kNamePrefix = QStringLiteral("Имя ученика: ");
const QRegularExpression kHeader(QStringLiteral("^  Вопрос №(\\d+)   Тип:(\\d+)$"));
const QRegularExpression kOptionVerdict(QStringLiteral("^     ([1-4]): ответил (верно|неверно)$"));
const QRegularExpression kSingleVerdict(QStringLiteral("^     Ответил (верно|неверно)$"));
const QString kRightAnswer = QStringLiteral("     Верный ответ: ");
const QString kPupilAnswer = QStringLiteral("     Тестируемый ответил: ");
const QRegularExpression kTypedVerdict(QStringLiteral("^     (Верно|Неверно)$"));
const QRegularExpression kGrade(QStringLiteral("^ Оценка: ([2-5])$"));

bool isVerdictLine(const QString& text) {
    return kOptionVerdict.match(text).hasMatch() || kSingleVerdict.match(text).hasMatch() ||
           text.startsWith(kRightAnswer) || text.startsWith(kPupilAnswer) ||
           kTypedVerdict.match(text).hasMatch();
}

// The verdict lines that follow a question header, by the style it names.
int verdictLines(int style) {
    switch (style) {
    case 1:
    case 3:
        return 4;
    case 2:
        return 1;
    case 4:
        return 3;
    default:
        return 0;
    }
}

class LogParser {
public:
    LogParser(const QString& source, ClassLogs& out)
        : source_(source)
        , out_(out) {}

    void line(int n, const QString& text);
    void end();

private:
    struct Pending {
        QuestionCheck check;
        int read = 0; // verdict lines read so far
    };

    bool verdict(const QString& text);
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
    bool named_ = false;
    int attemptsInRun_ = 0; // attempts since the last name line
    std::optional<Attempt> current_;
    std::optional<Pending> pending_;
    // Second grade of the current attempt, held until place learns whether it belongs to a
    // restart; close clears it.
    std::optional<int> secondGrade_;
    // Set once a repeat check of the last question has been dropped, so that a further one is not
    // dropped too.
    bool rechecked_ = false;
};

void LogParser::line(int n, const QString& text) {
    // A line that does not fit the pending check ends it, then goes on through the tests below.
    // After a style 1 header and two option lines, a new header leaves the old check incomplete
    // and starts its own.
    if (pending_) {
        if (verdict(text))
            return;
        abandon(QStringLiteral("проверка вопроса %1 оборвана: после заголовка нет всех строк "
                               "с ответами"));
    }
    if (text.startsWith(kNamePrefix)) {
        close();
        pupil_ = text.mid(kNamePrefix.size());
        named_ = true;
        // Reset after close, which counts the attempt it ends; otherwise the new pupil's first
        // attempt would be marked as a restart.
        attemptsInRun_ = 0;
        return;
    }
    if (const auto m = kHeader.match(text); m.hasMatch()) {
        pending_ = Pending{{m.captured(1).toInt(), m.captured(2).toInt(), 0, n, true}, 0};
        // A style outside 1 to 4 has no verdict lines, so its check is placed at once with zero
        // points.
        if (verdictLines(pending_->check.style) == 0) {
            place(pending_->check);
            pending_.reset();
        }
        return;
    }
    if (const auto m = kGrade.match(text); m.hasMatch()) {
        grade(n, m.captured(1).toInt());
        return;
    }
    if (isVerdictLine(text)) {
        problem(n, QStringLiteral("строка ответа без заголовка вопроса: «%1»").arg(text));
        return;
    }
    problem(n, QStringLiteral("строка не похожа на строки журнала: «%1»").arg(text));
}

bool LogParser::verdict(const QString& text) {
    Pending& p = *pending_;
    QuestionCheck& c = p.check;
    bool fits = false;
    switch (c.style) {
    case 1:
    case 3:
        // Option lines must come in the order 1, 2, 3, 4, and each right one adds a point: three
        // right and one wrong give 3.
        if (const auto m = kOptionVerdict.match(text);
            m.hasMatch() && m.captured(1).toInt() == p.read + 1) {
            fits = true;
            c.points += m.captured(2) == QStringLiteral("верно") ? 1 : 0;
        }
        break;
    case 2:
        if (const auto m = kSingleVerdict.match(text); m.hasMatch()) {
            fits = true;
            c.points = m.captured(1) == QStringLiteral("верно") ? 4 : 0;
        }
        break;
    case 4:
        // The three lines are told apart by position, and only the last sets the points, 4 or 0.
        if (p.read == 0) {
            fits = text.startsWith(kRightAnswer);
        } else if (p.read == 1) {
            fits = text.startsWith(kPupilAnswer);
        } else if (const auto m = kTypedVerdict.match(text); m.hasMatch()) {
            fits = true;
            c.points = m.captured(1) == QStringLiteral("Верно") ? 4 : 0;
        }
        break;
    default:
        break;
    }
    if (!fits)
        return false;
    // c refers into pending_, so the check is placed before pending_ is reset.
    if (++p.read == verdictLines(c.style)) {
        place(c);
        pending_.reset();
    }
    return true;
}

void LogParser::place(const QuestionCheck& check) {
    if (current_ && current_->grade) {
        Attempt& a = *current_;
        const bool first = check.number == 1;
        if (a.gradedTwice) {
            const int last = a.beforeGrade.empty() ? 0 : a.beforeGrade.back().number;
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
                // Copied before close, which clears secondGrade_. close also raises
                // attemptsInRun_, so open marks the new attempt as a restart.
                const int grade = *secondGrade_;
                close();
                open(check.line);
                current_->grade = grade;
                current_->atTimeOut = check;
                current_->end = Attempt::End::Countdown;
                return;
            }
        }
        // The first check after a single grade is the question on which time ran out: after
        // questions 1, 2, 3 and a grade, number 4 goes to atTimeOut, while number 1 closes the
        // attempt and opens another. With no checks before the grade, even number 1 is the
        // timed-out question.
        if (!a.atTimeOut && !a.gradedTwice && (a.beforeGrade.empty() || !first)) {
            a.atTimeOut = check;
            a.end = Attempt::End::Countdown;
            return;
        }
        close();
    }
    if (!current_)
        open(check.line);
    current_->beforeGrade.push_back(check);
}

void LogParser::abandon(const QString& text) {
    QuestionCheck check = pending_->check;
    pending_.reset();
    problem(check.line, text.arg(check.number));
    // The check earns no points now, but its number still helps place decide which attempt it
    // belongs to.
    check.complete = false;
    place(check);
}

void LogParser::grade(int n, int value) {
    if (!current_) {
        // The time ran out on the first question, before any check.
        open(n);
        current_->grade = value;
        current_->end = Attempt::End::Countdown;
        return;
    }
    Attempt& a = *current_;
    if (!a.grade) {
        a.grade = value;
        // Provisional: a check that follows this grade can make place change it to Countdown.
        a.end = Attempt::End::Button;
        return;
    }
    // One repeated grade is kept for place to settle; a third, or one after the timed-out check,
    // is only reported.
    if (!a.gradedTwice && !a.atTimeOut) {
        a.gradedTwice = true;
        secondGrade_ = value;
        return;
    }
    problem(n, QStringLiteral("лишняя строка оценки: попытка уже закончена"));
}

void LogParser::open(int line) {
    current_ = Attempt{};
    current_->pupil = pupil_;
    current_->source = source_;
    current_->line = line;
    current_->restart = attemptsInRun_ > 0;
    if (!named_)
        problem(line, QStringLiteral("попытка без строки «Имя ученика:» перед ней"));
}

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
    // A check still waiting for verdict lines is placed first, so that the attempt handed over by
    // close includes it.
    if (pending_)
        abandon(QStringLiteral("проверка вопроса %1 оборвана концом файла"));
    close();
}

} // namespace

bool readResultsLog(const QString& path, const QString& source, ClassLogs& into) {
    TextReader reader;
    // On an IoError the attempts already closed stay in `into` and the one still open is dropped,
    // so false means a partial result.
    try {
        reader.open(QFile::encodeName(path).toStdString());
        LogParser parser(source, into);
        Bytes line;
        int n = 0;
        while (!reader.eof()) {
            reader.readLine(line);
            parser.line(++n, cp1251::decode(line));
        }
        parser.end();
        reader.close();
    } catch (const IoError&) {
        return false;
    }
    return true;
}
