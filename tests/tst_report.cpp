/*
 * Follows results logs from their lines to the finished class report. Helpers build logs with the
 * program's own line writers, save them in code page 1251 in a temporary folder, read them into
 * ClassLogs and press attempts and problems into short strings that data rows can hold. The logs
 * then go through ClassReport, ItemAnalysis or splitByTest, and the tables, the page and the chart
 * are compared with figures worked out by hand. Choices from a side file are read after the log,
 * because they attach to attempts already there. Several tests start the built command and check
 * its exit status, its streams and its files.
 */
#include "ChoiceLines.h"
#include "ClassReport.h"
#include "Cp1251.h"
#include "Examples.h"
#include "FileCheck.h"
#include "ItemAnalysis.h"
#include "LogLines.h"
#include "QuestionFile.h"
#include "ReportChart.h"
#include "ReportFiles.h"
#include "ReportParts.h"
#include "ResultsLog.h"
#include "TestEnd.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns log bytes into a QString, so that rows can be written as ordinary literals and failures
// print readable Cyrillic.
QString text(const Bytes& line) {
    return cp1251::decode(line);
}

// Lines of a results log, from the writers the program uses.
QStringList name(const QString& pupil) {
    return {text(loglines::nameLine(cp1251::encode(pupil)))};
}
// The style decides which lines follow: 1 several right options, 2 one right option, 3 pairs, 4 a
// typed answer.
QString header(int number, int style) {
    return text(loglines::questionHeader(number, style));
}
// Options or pairs judged: "+" right, "-" wrong, one sign for each of the four.
QStringList options(int number, int style, const char* signs) {
    // One header and four verdicts, numbered from 1 as in the log. The signs must hold at least
    // four characters, and whatever is not a plus counts as wrong. Each plus is one point, so
    // "+--+" is worth 2.
    QStringList lines{header(number, style)};
    for (int i = 0; i < 4; ++i)
        lines << text(loglines::optionVerdict(i + 1, signs[i] == '+'));
    return lines;
}
// A one-answer question takes two lines and is worth 4 points or none.
QStringList single(int number, bool right) {
    return {header(number, 2), text(loglines::singleVerdict(right))};
}
// The verdict comes from an exact comparison, so a reply with a blank at its end is written as
// wrong, as the program does with typed blanks.
QStringList typed(int number, const QString& answer, const QString& reply) {
    return {header(number, 4), text(loglines::rightAnswerLine(cp1251::encode(answer))),
            text(loglines::typedAnswerLine(cp1251::encode(reply))),
            text(loglines::typedVerdict(answer == reply))};
}
QStringList grade(int g) {
    return {text(loglines::gradeLine(g))};
}

// The example log of a whole test, as the engine's tests see the program write it: 2 + 4 + 2
// + 4 points.
QStringList exampleLog() {
    // The literals are UTF-8 in the source; they become code page 1251 when cp1251Text encodes the
    // list.
    QStringList lines;
    for (const char* line : kExampleLog)
        lines << QString::fromUtf8(line);
    return lines;
}

// The four-question example test as text lines.
const QStringList kExampleTest = exampleTestLines();

// Logs written into a temporary folder, read as the report reads them.
struct Logs {
    // Gives the path back even when the file could not be opened, so such a failure shows later,
    // when the reader cannot read it. A second call with the same name replaces the first file.
    QString write(const QString& fileName, const QByteArray& bytes) {
        const QString path = dir.filePath(fileName);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }
    ClassLogs read(const std::vector<std::pair<QString, QByteArray>>& files) {
        // The files go into one ClassLogs in the order given, which fixes the order of attempts
        // and problems. The bare file name is passed as the source, so that expected problems read
        // "log:4:" and not a path that changes with each run.
        ClassLogs logs;
        for (const auto& [fileName, bytes] : files)
            if (!readResultsLog(write(fileName, bytes), fileName, logs))
                qWarning("cannot read %s", qPrintable(fileName));
        return logs;
    }
    // Removes the folder when the object goes, so the paths from write hold as long as the Logs
    // object lives.
    QTemporaryDir dir;
};

// An attempt in one line: pupil|restart|end|points|grade|question:points …
QString summary(const Attempt& a) {
    // Three ends are told apart: by the forward button, by the countdown, and a test cut short.
    const QString end = a.end == Attempt::End::Button      ? QStringLiteral("кнопка")
                        : a.end == Attempt::End::Countdown ? QStringLiteral("время")
                                                           : QStringLiteral("прервана");
    QStringList byQuestion;
    // Points per question stand beside the total because the two can differ: a check made after
    // the time ran out, a repeated check and a damaged question number each count in one of them
    // and not the other.
    for (const auto& [number, points] : a.pointsByQuestion())
        byQuestion << QStringLiteral("%1:%2").arg(number).arg(points);
    QString s = QStringLiteral("%1|%2|%3|%4|%5|%6")
                    .arg(a.pupil, a.restart ? QStringLiteral("повтор") : QString(), end)
                    .arg(a.points())
                    .arg(a.grade ? QString::number(*a.grade) : QStringLiteral("-"))
                    .arg(byQuestion.join(QLatin1Char(' ')));
    // Names the question that was open when the time ran out. Its points show in the list of
    // questions but not in the total: "4|5|1:4 2:3|по времени №2" has 4 points, not 7.
    if (a.atTimeOut)
        s += QStringLiteral("|по времени №%1").arg(a.atTimeOut->number);
    // Added for a test whose grade line was written twice, so that a row can tell it from an
    // attempt followed by a restart.
    if (a.gradedTwice)
        s += QStringLiteral("|оценка дважды");
    return s;
}

// One string for each attempt in the order read, which makes whole classes comparable with a
// single QCOMPARE.
QStringList summaries(const ClassLogs& logs) {
    QStringList out;
    for (const Attempt& a : logs.attempts)
        out << summary(a);
    return out;
}

QStringList problems(const ClassLogs& logs) {
    QStringList out;
    // A problem without a line number concerns the whole log and is printed as "a.pro: …"; the
    // others carry their line, as "a.pro:2: …".
    for (const LogProblem& p : logs.problems)
        out << (p.line > 0 ? QStringLiteral("%1:%2: %3").arg(p.source).arg(p.line).arg(p.text)
                           : QStringLiteral("%1: %2").arg(p.source, p.text));
    return out;
}

// What every reader of a line form makes of a line; empty when none takes it.
QString readBack(const QString& line) {
    // Offers the line to each reader in turn and joins what they say. A line taken by two readers
    // would give two entries, so an exact comparison also proves that the forms do not overlap.
    const Bytes b = cp1251::encode(line);
    const auto sign = [](bool right) { return right ? QStringLiteral("+") : QStringLiteral("-"); };
    QStringList found;
    if (const auto v = loglines::readNameLine(b))
        found << QStringLiteral("имя:") + text(*v);
    if (const auto v = loglines::readQuestionHeader(b))
        found << QStringLiteral("заголовок:%1/%2").arg(v->question_no).arg(v->style);
    if (const auto v = loglines::readOptionVerdict(b))
        found << QStringLiteral("вариант:%1%2").arg(v->option).arg(sign(v->right));
    if (const auto v = loglines::readSingleVerdict(b))
        found << QStringLiteral("один:%1").arg(sign(*v));
    if (const auto v = loglines::readRightAnswerLine(b))
        found << QStringLiteral("верный:") + text(*v);
    if (const auto v = loglines::readTypedAnswerLine(b))
        found << QStringLiteral("ответил:") + text(*v);
    if (const auto v = loglines::readTypedVerdict(b))
        found << QStringLiteral("ввод:%1").arg(sign(*v));
    if (const auto v = loglines::readGradeLine(b))
        found << QStringLiteral("оценка:%1").arg(*v);
    return found.join(QLatin1Char(' '));
}

// Lines of the log as one text with CR LF after each, as `Logs` takes them.
QByteArray withLineEnds(const QStringList& lines, const char* end) {
    // Encodes first and then exchanges the CR LF pairs, so that the result differs from the usual
    // log in its line ends and nowhere else.
    QByteArray out = cp1251Text(lines);
    return out.replace("\r\n", end);
}

// Question number n answered right in a one-answer question, for n from `first` to `last`.
QStringList answered(int first, int last) {
    // Both ends are included: answered(1, 3) gives six lines and 12 points.
    QStringList lines;
    for (int n = first; n <= last; ++n)
        lines += single(n, true);
    return lines;
}

// A question of the several-right style (1) worth `points`: that many options judged right.
QStringList worth(int number, int points) {
    // The points index the array directly, so they must lie between 0 and 4. The pluses fill from
    // the left: 3 gives "+++-".
    const char* signs[] = {"----", "+---", "++--", "+++-", "++++"};
    return options(number, 1, signs[points]);
}

// An attempt at a three-question test: question 1 and 3 of several right answers, question 2
// of one, with the points given; the grade is not what the figures look at.
QStringList attempt(const char* pupil, int q1, int q2, int q3) {
    // Question 2 knows only full marks or none, so a value other than 4 counts as 0. The closing
    // grade is needed all the same, because an attempt without one is left out of the analysis.
    return name(QString::fromUtf8(pupil)) + worth(1, q1) + single(2, q2 == 4) + worth(3, q3) +
           grade(3);
}

// The lines of a table after its header, without the byte order mark.
QStringList tableRows(const QByteArray& csv) {
    // Three bytes are the UTF-8 byte order mark. The split leaves the column names first and an
    // empty string after the final CR LF, and both are taken off, so the function needs a table
    // that ends with a line end.
    QStringList rows = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
    rows.removeFirst();
    rows.removeLast(); // after the last CR LF
    return rows;
}

// A side file of choices: the header, then each line with CR LF.
QByteArray sideFile(const std::vector<Bytes>& lines) {
    // With no lines it gives a side file that holds its header and nothing else, which one of the
    // rows below uses.
    Bytes out = choices::headerLine() + "\r\n";
    for (const Bytes& line : lines)
        out += line + "\r\n";
    return QByteArray::fromStdString(out);
}

// A choice as the side file holds it, from UTF-8 texts.
Bytes chose(int question, int style, std::initializer_list<const char*> texts) {
    // Builds the Given struct and lets the program's writer form the line, so the tests do not
    // depend on how the items are laid out in it.
    choices::Given g{question, style, {}};
    for (const char* t : texts)
        g.items.push_back(cp1251::fromUtf8(t));
    return choices::questionLine(g);
}

// One pupil of a class on the example test: the log of a whole attempt and its side file. The
// ticks of question 1 (check boxes 1 to 4, "x" ticked), the option of question 2 (1 to 4, 0
// for none), the pairs of question 3 (left item to right item, 1 to 4 each, in the order made)
// and the text typed in question 4.
struct Pupil {
    const char* name;
    const char* ticks;
    int option;
    std::vector<std::pair<int, int>> pairs;
    const char* typed;

    // Works out the verdicts and the grade from what the pupil did, so that the log and the side
    // file of one pupil cannot contradict each other.
    QStringList log() const {
        const char* marks = "+-+-"; // the example's options 2, 3, 8, 9
        QByteArray q1;
        int points = 0;
        for (int i = 0; i < 4; ++i) {
            // An option is judged right when its tick agrees with its mark, so leaving a wrong
            // option empty earns a point. Бо's "xx.." against "+-+-" gives "+--+", 2 points.
            const bool right = (ticks[i] == 'x') == (marks[i] == '+');
            q1 += right ? '+' : '-';
            points += right ? 1 : 0;
        }
        QByteArray q3;
        for (int k = 1; k <= 4; ++k) {
            // Left item k belongs to right item k. Asking whether the pair occurs at all, and not
            // how often, makes Ви's doubled pair worth one point.
            const bool right = std::count(pairs.begin(), pairs.end(), std::pair{k, k}) > 0;
            q3 += right ? '+' : '-';
            points += right ? 1 : 0;
        }
        // Moscow is the second option. The typed text must match byte for byte, so Токио in small
        // letters earns nothing. Ан comes to 16 points, Бо to 2 and Ви to 13.
        points += (option == 2 ? 4 : 0) + (QByteArray(typed) == "ТОКИО" ? 4 : 0);
        // The leading colons reach the helper functions, which the members of the same names hide
        // here. The grade is computed from the points, since an attempt whose grade does not match
        // its points would not fit the example test.
        return ::name(QString::fromUtf8(name)) + options(1, 1, q1.constData()) +
               single(2, option == 2) + options(3, 3, q3.constData()) +
               ::typed(4, QStringLiteral("ТОКИО"), QString::fromUtf8(typed)) +
               grade(gradeFor(points, 4));
    }
    // The captions must be those of the example test in its order, because the report matches a
    // choice to an option or a pair by its text.
    std::vector<Bytes> given() const {
        const std::vector<const char*> boxes{"2", "3", "8", "9"};
        const std::vector<const char*> cities{"Казань", "Москва", "Самара", "Омск"};
        const std::vector<const char*> left{"Франция", "Италия", "Испания", "Германия"};
        const std::vector<const char*> right{"Париж", "Рим", "Мадрид", "Берлин"};
        // Each answer names its question and its style; the style has to be the question's own, or
        // the choice is not found for it.
        choices::Given q1{1, 1, {}}, q2{2, 2, {}}, q3{3, 3, {}}, q4{4, 4, {}};
        for (size_t i = 0; i < 4; ++i)
            if (ticks[i] == 'x')
                q1.items.push_back(cp1251::fromUtf8(boxes[i]));
        if (option > 0)
            q2.items.push_back(cp1251::fromUtf8(cities[static_cast<size_t>(option - 1)]));
        // A pair goes in as two items, left then right, in the order made, so Бо's two wrong pairs
        // give four items. Numbers start from 1 in the struct and from 0 in the vectors.
        for (const auto& [l, r] : pairs) {
            q3.items.push_back(cp1251::fromUtf8(left[static_cast<size_t>(l - 1)]));
            q3.items.push_back(cp1251::fromUtf8(right[static_cast<size_t>(r - 1)]));
        }
        q4.items.push_back(cp1251::fromUtf8(typed));
        // The offset is 0 because each of these logs starts with its pupil's name line, and the
        // offset in a side file points at that line.
        return {choices::attemptLine(0, cp1251::fromUtf8(name)), choices::questionLine(q1),
                choices::questionLine(q2), choices::questionLine(q3), choices::questionLine(q4)};
    }
};

// A class of three on the example test: Бо ticks a wrong option, chooses Казань in the
// one-answer question, pairs two items wrongly and types the answer in small letters; Ви's one
// pair stands twice (the state can hold it so, though no click makes it).
const std::vector<Pupil> kClassOfThree{
    {"Ан", "x.x.", 2, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, "ТОКИО"},
    {"Бо", "xx..", 1, {{1, 2}, {2, 1}}, "Токио"},
    {"Ви", "x.x.", 2, {{1, 1}, {1, 1}}, "ТОКИО"}, // a pair made twice counts once
};

// The class's computer folders (pc1, pc2, …), each with its log and, where `withSide`, its
// side file, read as the command reads them: the parts of the report on the example test.
std::vector<ReportPart> classReport(const QTemporaryDir& dir, const std::vector<Pupil>& pupils,
                                    bool withSide) {
    // One ClassLogs collects the whole class; the folders stay on disk afterwards, and some
    // callers want only them.
    ClassLogs logs;
    for (size_t i = 0; i < pupils.size(); ++i) {
        const QDir folder(dir.filePath(QStringLiteral("pc%1").arg(i + 1)));
        QDir().mkpath(folder.path());
        const QString log = folder.filePath(QStringLiteral("PROFILE.pro"));
        const QString side = folder.filePath(QLatin1String(choices::kFileName));
        QFile f(log);
        if (f.open(QIODevice::WriteOnly))
            f.write(cp1251Text(pupils[i].log()));
        // Closing writes the buffered bytes out; the reader opens the file again by its path and
        // would otherwise find it short or empty.
        f.close();
        // The inner block ends the life of g, and with it closes the side file before it is read
        // below.
        if (withSide) {
            QFile g(side);
            if (g.open(QIODevice::WriteOnly))
                g.write(sideFile(pupils[i].given()));
        }
        // The log comes first, since the choices are tied to attempts already read from it. Both
        // calls get the same source name, by which the side file finds the attempts of its own
        // log.
        readResultsLog(log, log, logs);
        if (withSide && !readChoiceFile(log, side, log, logs))
            qWarning("cannot read %s", qPrintable(side));
    }
    const FileCheck test = checkQuestionBytes(cp1251Text(kExampleTest));
    // With a single version of the test and attempts that fit it, the split gives one part.
    return splitByTest(std::move(logs), {{QStringLiteral("QWST.TVX"), {}, test}});
}

// A file that cannot be opened gives a marker text, which tells it apart from an empty file.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Qt Test calls these slots in their declared order. A slot ending in _data runs before its
// partner and fills the rows, and the partner runs once for each row, reading its columns with
// QFETCH under the names given to addColumn.
class ReportTest : public QObject {
    Q_OBJECT
private slots:
    void writersGiveTheExampleLog();
    void lineForms_data();
    void lineForms();
    void readersRefuse_data();
    void readersRefuse();
    void lineStarts_data();
    void lineStarts();
    void exampleLogGivesTwelveOfSixteen();
    void attempts_data();
    void attempts();
    void questionFile_data();
    void questionFile();
    void commandRefusesQuestionFile_data();
    void commandRefusesQuestionFile();
    void damagedQuestionNumbers_data();
    void damagedQuestionNumbers();
    void pointsOverMaximum_data();
    void pointsOverMaximum();
    void logGivenTwice_data();
    void logGivenTwice();
    void pupilsCsv();
    void gradeOfAnotherQuestionFile();
    void twoLogsMerged();
    void csvBytes();
    void chartShowsTheGrades();
    void commandLine_data();
    void commandLine();
    void tableNotWrittenOverAFolder_data();
    void tableNotWrittenOverAFolder();
    void itemAnalysis_data();
    void itemAnalysis();
    void remarks_data();
    void remarks();
    void countedAttempts_data();
    void countedAttempts();
    void answersCsv();
    void commandWritesEveryFile_data();
    void commandWritesEveryFile();
    void splitByTest_data();
    void splitByTest();
    void figuresOnOneBase_data();
    void figuresOnOneBase();
    void typedBlanksShown_data();
    void typedBlanksShown();
    void textsStayText_data();
    void textsStayText();
    void answerOfAnotherStyleNotCounted();
    void commandSplitsByTest_data();
    void commandSplitsByTest();
    void choicesTiedToTheirAttempts_data();
    void choicesTiedToTheirAttempts();
    void choicesCounted_data();
    void choicesCounted();
    void sideFileThatTiesNothingChangesNothing_data();
    void sideFileThatTiesNothingChangesNothing();
    void commandCountsChoices();
};

// Guards the helpers themselves. Nearly the whole file builds its logs from them, so if a helper
// or a writer moved away from the example log, this test would show it apart from faults in the
// readers.
void ReportTest::writersGiveTheExampleLog() {
    // The example as the report's line helpers build it from the program's writers.
    QCOMPARE(name(QStringLiteral("Ученик 5А")) + options(1, 1, "+--+") + single(2, true) +
                 options(3, 3, "++--") +
                 typed(4, QStringLiteral("МОСКВА"), QStringLiteral("МОСКВА")) + grade(4),
             exampleLog());
}

// Each row holds three things: what the writer gives, the line spelled out by hand, and what the
// readers make of it. Comparing both sides with the same literal keeps writer and reader from
// changing together unnoticed.
void ReportTest::lineForms_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("read");
    const auto row = [](const char* tag, const Bytes& written, const char* line, const char* read) {
        QTest::newRow(tag) << text(written) << QString::fromUtf8(line) << QString::fromUtf8(read);
    };
    const auto cp = [](const char* utf8) { return cp1251::fromUtf8(utf8); };
    row("name line", loglines::nameLine(cp("Ученик 5А")), "Имя ученика: Ученик 5А",
        "имя:Ученик 5А");
    // The blank after the colon belongs to the form; the others belong to the name and must come
    // back, so the line has two blanks in a row.
    row("name with blanks", loglines::nameLine(cp(" Ли ")), "Имя ученика:  Ли ", "имя: Ли ");
    row("header", loglines::questionHeader(5, 3), "  Вопрос №5   Тип:3", "заголовок:5/3");
    // Style 0 is a header like the others and must be read, not taken for damage. An attempt
    // further down has such a header with no answer lines after it.
    row("header after a typed answer", loglines::questionHeader(12, 0), "  Вопрос №12   Тип:0",
        "заголовок:12/0");
    row("option right", loglines::optionVerdict(1, true), "     1: ответил верно", "вариант:1+");
    row("option wrong", loglines::optionVerdict(4, false), "     4: ответил неверно", "вариант:4-");
    row("single right", loglines::singleVerdict(true), "     Ответил верно", "один:+");
    row("single wrong", loglines::singleVerdict(false), "     Ответил неверно", "один:-");
    row("right answer", loglines::rightAnswerLine(cp("МОСКВА")), "     Верный ответ: МОСКВА",
        "верный:МОСКВА");
    // Nothing after the prefix is an empty answer, not a missing one: the reader must return an
    // empty text, which shows as "верный:" and not as no entry.
    row("empty right answer", loglines::rightAnswerLine(Bytes()), "     Верный ответ: ", "верный:");
    row("typed answer", loglines::typedAnswerLine(cp("МОСКВА ")),
        "     Тестируемый ответил: МОСКВА ", "ответил:МОСКВА ");
    // A typed answer has its own verdict, without the word of the one-answer verdict, so the style
    // can be told from the line alone.
    row("typed right", loglines::typedVerdict(true), "     Верно", "ввод:+");
    row("typed wrong", loglines::typedVerdict(false), "     Неверно", "ввод:-");
    row("grade 2", loglines::gradeLine(2), " Оценка: 2", "оценка:2");
    row("grade 5", loglines::gradeLine(5), " Оценка: 5", "оценка:5");
}

// Besides the writer and the readers this asks isLineStart about the complete line, for a whole
// line counts as the start of a line too.
void ReportTest::lineForms() {
    QFETCH(QString, written);
    QFETCH(QString, line);
    QFETCH(QString, read);
    QCOMPARE(written, line);
    QCOMPARE(readBack(line), read);
    QVERIFY(loglines::isLineStart(cp1251::encode(line)));
}

// Rows stay one small step from a good line: a blank more or less, another case, a digit out of
// range. The readers have to take exact forms, because a line taken too freely would hide damage
// in the log.
void ReportTest::readersRefuse_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("name without its blank") << QStringLiteral("Имя ученика:Ли");
    QTest::newRow("name in small letters") << QStringLiteral("имя ученика: Ли");
    QTest::newRow("question number with a leading zero") << QStringLiteral("  Вопрос №05   Тип:1");
    QTest::newRow("blank after the number sign") << QStringLiteral("  Вопрос № 5   Тип:1");
    QTest::newRow("two blanks before the style") << QStringLiteral("  Вопрос №5  Тип:1");
    QTest::newRow("blank after the style's colon") << QStringLiteral("  Вопрос №5   Тип: 1");
    QTest::newRow("no style") << QStringLiteral("  Вопрос №5   Тип:");
    QTest::newRow("negative number") << QStringLiteral("  Вопрос №-1   Тип:1");
    // Eleven digits do not fit a 32-bit integer. The reader has to refuse the line and not return
    // a number that has wrapped round.
    QTest::newRow("number past what the state holds")
        << QStringLiteral("  Вопрос №99999999999   Тип:1");
    QTest::newRow("option 5") << QStringLiteral("     5: ответил верно");
    QTest::newRow("option 0") << QStringLiteral("     0: ответил верно");
    QTest::newRow("four blanks before an option") << QStringLiteral("    1: ответил верно");
    QTest::newRow("blank after a verdict") << QStringLiteral("     1: ответил верно ");
    // Small letters follow only an option's number; standing alone the verdict begins with a
    // capital, so neither reader may take this line.
    QTest::newRow("verdict in small letters") << QStringLiteral("     ответил верно");
    QTest::newRow("typed verdict with a blank") << QStringLiteral("     Верно ");
    QTest::newRow("grade 6") << QStringLiteral(" Оценка: 6");
    // The line begins like a good grade 4, so the reader must look at what follows the digit as
    // well.
    QTest::newRow("grade of two digits") << QStringLiteral(" Оценка: 45");
    QTest::newRow("grade without its number") << QStringLiteral(" Оценка: ");
    QTest::newRow("grade without its blank") << QStringLiteral("Оценка: 4");
    QTest::newRow("empty line") << QStringLiteral("");
}

void ReportTest::readersRefuse() {
    QFETCH(QString, line);
    // An empty result means that none of the eight readers took the line.
    QCOMPARE(readBack(line), QString());
}

// Sorts what a killed program may leave behind from real damage. The log reader needs that
// difference: a name line glued to the start of a log line is parted from it, while one behind
// foreign characters is not.
void ReportTest::lineStarts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("start");
    QTest::newRow("verdict cut after its number") << QStringLiteral("     4: ") << true;
    QTest::newRow("verdict cut in a word") << QStringLiteral("     4: ответил в") << true;
    QTest::newRow("header cut after its number") << QStringLiteral("  Вопрос №12") << true;
    QTest::newRow("header cut in the style") << QStringLiteral("  Вопрос №12   Т") << true;
    QTest::newRow("header cut before the style's number")
        << QStringLiteral("  Вопрос №1   Тип:") << true;
    QTest::newRow("name line cut in its prefix") << QStringLiteral("Имя уче") << true;
    QTest::newRow("right answer cut in its text")
        << QStringLiteral("     Верный ответ: МОСК") << true;
    QTest::newRow("typed answer cut in its prefix")
        << QStringLiteral("     Тестируемый отв") << true;
    QTest::newRow("grade cut before its number") << QStringLiteral(" Оценка: ") << true;
    // Several forms begin with blanks, so a line cut that early can still become one of them.
    QTest::newRow("blanks only") << QStringLiteral("   ") << true;
    QTest::newRow("damage") << QStringLiteral("@@@") << false;
    // The text runs along a verdict up to its last letter, and there it can become neither the
    // right nor the wrong one.
    QTest::newRow("verdict gone wrong") << QStringLiteral("     4: ответил вx") << false;
    QTest::newRow("header number gone wrong") << QStringLiteral("  Вопрос №1x") << false;
    QTest::newRow("header number with a leading zero") << QStringLiteral("  Вопрос №05") << false;
    // Here the digit settles it: grades run from 2 to 5, so no line of the log starts this way.
    QTest::newRow("grade that is never given") << QStringLiteral(" Оценка: 7") << false;
    QTest::newRow("option past 4") << QStringLiteral("     5:") << false;
}

void ReportTest::lineStarts() {
    QFETCH(QString, text);
    QFETCH(bool, start);
    QCOMPARE(loglines::isLineStart(cp1251::encode(text)), start);
}

// Takes the example through the whole path: log, attempt, report and table row, with 2 + 4 + 2 + 4
// points of a possible 16.
void ReportTest::exampleLogGivesTwelveOfSixteen() {
    Logs logs;
    ClassLogs read = logs.read({{QStringLiteral("PROFILE.pro"), cp1251Text(exampleLog())}});
    QCOMPARE(summaries(read),
             QStringList{QStringLiteral("Ученик 5А||кнопка|12|4|1:2 2:4 3:2 4:4")});
    QVERIFY(read.problems.empty());

    const FileCheck questions = checkQuestionBytes(cp1251Text(kExampleTest));
    // The logs are moved into the report, so read must not be used after this line; the report
    // keeps a pointer argument for the question file, which therefore stays a named variable.
    const ClassReport report(std::move(read), &questions);
    QCOMPARE(report.questionCount(), 4);
    const QStringList rows = QString::fromUtf8(report.attemptsCsv()).split(QStringLiteral("\r\n"));
    QCOMPARE(rows.value(1),
             QStringLiteral("Ученик 5А;PROFILE.pro;2;;кнопкой «Вперед»;12;16;4;2;4;2;4"));
}

// Expected attempts are written as summary prints them, and expected problems with the source name
// "log" and their line. The rows move from whole tests through time limits and restarts to damaged
// and torn logs.
void ReportTest::attempts_data() {
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("problems");

    // After a grade, a check of question 1 opens a new attempt under the same name line. The
    // second one has 0 + 2 points and carries the mark of a repeat.
    QTest::newRow("restart") << name(QStringLiteral("Иванов")) + single(1, true) +
                                    options(2, 1, "++++") + grade(5) + single(1, false) +
                                    options(2, 1, "+-+-") + grade(2)
                             << utf8Lines({"Иванов||кнопка|8|5|1:4 2:4",
                                           "Иванов|повтор|кнопка|2|2|1:0 2:2"})
                             << QStringList{};
    // The grade was written before question 2 was checked, so that check comes after it. It adds
    // nothing to the graded 4 points but is still listed as 2:3.
    QTest::newRow("time out")
        << name(QStringLiteral("Петрова")) + single(1, true) + grade(5) + options(2, 3, "+++-")
        << QStringList{QStringLiteral("Петрова||время|4|5|1:4 2:3|по времени №2")} << QStringList{};
    // The grade follows the name at once, which leaves 0 points. The check behind it belongs to
    // the same attempt, and Орлова's has no grade at all and counts as cut short.
    QTest::newRow("time out on the first question")
        << name(QStringLiteral("Сидоров")) + grade(2) + single(1, true) +
               name(QStringLiteral("Орлова")) + single(1, false)
        << utf8Lines({"Сидоров||время|0|2|1:4|по времени №1", "Орлова||прервана|0|-|1:0"})
        << QStringList{};
    // The first check after the grade has number 2 and closes the timed-out attempt; the next one
    // starts again at 1 and so begins the repeat.
    QTest::newRow("restart after a time out")
        << name(QStringLiteral("Ким")) + single(1, false) + grade(2) + single(2, true) +
               single(1, true) + single(2, true) + grade(5)
        << utf8Lines({"Ким||время|0|2|1:0 2:4|по времени №2", "Ким|повтор|кнопка|8|5|1:4 2:4"})
        << QStringList{};
    // A new name line ends an attempt that has no grade. The second Белов checked nothing, and a
    // name line alone makes no attempt.
    QTest::newRow("cut short") << name(QStringLiteral("Белов")) + single(1, true) +
                                      options(2, 1, "+-++") + name(QStringLiteral("Белов"))
                               << QStringList{QStringLiteral("Белов||прервана|7|-|1:4 2:3")}
                               << QStringList{};
    QTest::newRow("killed in the middle of a line")
        << name(QStringLiteral("Зайцев")) + single(1, true) +
               QStringList{header(2, 1), QStringLiteral("     1: ответил верно"),
                           QStringLiteral("     2: отв")}
        << QStringList{QStringLiteral("Зайцев||прервана|4|-|1:4")}
        << utf8Lines({"log:4: проверка вопроса 2 оборвана: после заголовка нет всех строк с "
                      "ответами",
                      "log:6: строка не похожа на строки журнала: «     2: отв»"});
    // An unknown line is reported and passed over; the attempt goes on, with both questions and
    // the grade still in it.
    QTest::newRow("damaged line between checks")
        << name(QStringLiteral("Лебедева")) + single(1, true) + QStringList{QStringLiteral("@@@")} +
               single(2, false) + grade(3)
        << QStringList{QStringLiteral("Лебедева||кнопка|4|3|1:4 2:0")}
        << QStringList{QStringLiteral("log:4: строка не похожа на строки журнала: «@@@»")};
    // There is no question to credit the verdict to, so its 4 points are left out: the attempt has
    // 4, from question 1.
    QTest::newRow("verdict without a header")
        << name(QStringLiteral("Ли")) + QStringList{QStringLiteral("     Ответил верно")} +
               single(1, true) + grade(5)
        << QStringList{QStringLiteral("Ли||кнопка|4|5|1:4")}
        << QStringList{
               QStringLiteral("log:2: строка ответа без заголовка вопроса: «     Ответил верно»")};
    // The check after the second grade repeats question 2, the last one already checked. It is
    // therefore the same attempt graded twice, and question 2 is counted once: 8 points, not 12.
    QTest::newRow("second grade line after the forward button")
        << name(QStringLiteral("Юдин")) + single(1, true) + single(2, true) + grade(5) + grade(5) +
               single(2, true)
        << QStringList{QStringLiteral("Юдин||кнопка|8|5|1:4 2:4|оценка дважды")} << QStringList{};
    // The same two grade lines, but the check after them is question 1. That makes the second
    // grade the end of a repeat whose time ran out before anything was checked.
    QTest::newRow("restart that ran out of time on its first question")
        << name(QStringLiteral("Фомин")) + single(1, true) + single(2, true) + grade(5) + grade(2) +
               single(1, false)
        << utf8Lines({"Фомин||кнопка|8|5|1:4 2:4", "Фомин|повтор|время|0|2|1:0|по времени №1"})
        << QStringList{};
    // The repeated check counts in the total, 2 + 2 = 4, while the list of questions keeps 1:2.
    // The style 0 header has no answer lines, gives question 2 its 0 points and is no problem.
    QTest::newRow("stalled question checked again")
        << name(QStringLiteral("Эйнер")) + options(1, 1, "++--") + options(1, 1, "++--") +
               QStringList{header(2, 0)} + grade(3)
        << QStringList{QStringLiteral("Эйнер||кнопка|4|3|1:2 2:0")} << QStringList{};
    // The answers are kept under an empty name, and the remark stands at the line where the
    // attempt begins.
    QTest::newRow("no name line") << single(1, true) + grade(5)
                                  << QStringList{QStringLiteral("||кнопка|4|5|1:4")}
                                  << QStringList{QStringLiteral(
                                         "log:1: попытка без строки «Имя ученика:» перед ней")};
    // A blank after МОСКВА makes the first answer wrong; the second matches and brings the 4
    // points.
    QTest::newRow("typed answers")
        << name(QStringLiteral("Яна")) +
               typed(1, QStringLiteral("МОСКВА"), QStringLiteral("МОСКВА ")) +
               typed(2, QStringLiteral("ТОКИО"), QStringLiteral("ТОКИО")) + grade(3)
        << QStringList{QStringLiteral("Яна||кнопка|4|3|1:0 2:4")} << QStringList{};

    // A program killed while writing a line out, and the next pupil's name line glued onto
    // what is left of it by a program that did not start a new line first.
    const QString torn =
        QStringLiteral("строка оборвана (программа была прервана), и к ней приклеена строка "
                       "«Имя ученика:» следующего запуска; они прочитаны раздельно: ");
    QTest::newRow("torn verdict line")
        << name(QStringLiteral("Зайцев")) + single(1, true) + options(2, 1, "+++-").mid(0, 4) +
               QStringList{QStringLiteral("     4: ") + name(QStringLiteral("Петрова"))[0]} +
               options(1, 1, "++++") + grade(5)
        << utf8Lines({"Зайцев||прервана|4|-|1:4", "Петрова||кнопка|4|5|1:4"})
        << QStringList{
               QStringLiteral("log:4: проверка вопроса 2 оборвана: программа была прервана"),
               QStringLiteral("log:8: ") + torn + QStringLiteral("«     4: »")};
    // The header itself is torn and opens no question, so there is one remark here and none about
    // an unfinished check.
    QTest::newRow("torn header") << name(QStringLiteral("Ким")) + single(1, true) +
                                        QStringList{QStringLiteral("  Вопрос №2   Т") +
                                                    name(QStringLiteral("Ли"))[0]} +
                                        single(1, true) + grade(5)
                                 << utf8Lines({"Ким||прервана|4|-|1:4", "Ли||кнопка|4|5|1:4"})
                                 << QStringList{QStringLiteral("log:4: ") + torn +
                                                QStringLiteral("«  Вопрос №2   Т»")};
    // The verdict is whole, only its line end is missing. It counts, so Ким has both questions,
    // and the glued line is still reported.
    QTest::newRow("line written out but for its end")
        << name(QStringLiteral("Ким")) + single(1, true) + QStringList{header(2, 2)} +
               QStringList{single(2, true)[1] + name(QStringLiteral("Ли"))[0]} + single(1, false) +
               grade(2)
        << utf8Lines({"Ким||прервана|8|-|1:4 2:4", "Ли||кнопка|0|2|1:0"})
        << QStringList{QStringLiteral("log:5: ") + torn + QStringLiteral("«     Ответил верно»")};
    // Only the CR was written. It must not cling to the verdict, or the line would not be
    // recognized, and it does not show in the quoted text.
    QTest::newRow("killed between the two bytes of the line end")
        << name(QStringLiteral("Ким")) + single(1, true) + QStringList{header(2, 2)} +
               QStringList{single(2, true)[1] + QStringLiteral("\r") +
                           name(QStringLiteral("Ли"))[0]} +
               single(1, false) + grade(2)
        << utf8Lines({"Ким||прервана|8|-|1:4 2:4", "Ли||кнопка|0|2|1:0"})
        << QStringList{QStringLiteral("log:5: ") + torn + QStringLiteral("«     Ответил верно»")};
    // The grade in front of the glued name is complete, so Ким's attempt ends by the button and is
    // not taken for one cut short.
    QTest::newRow("grade line written out but for its end")
        << name(QStringLiteral("Ким")) + single(1, true) +
               QStringList{grade(5)[0] + name(QStringLiteral("Ли"))[0]} + single(1, false) +
               grade(2)
        << utf8Lines({"Ким||кнопка|4|5|1:4", "Ли||кнопка|0|2|1:0"})
        << QStringList{QStringLiteral("log:4: ") + torn + QStringLiteral("« Оценка: 5»")};
    QTest::newRow("torn twice")
        << name(QStringLiteral("Зайцев")) + single(1, true) + QStringList{header(2, 1)} +
               QStringList{QStringLiteral("     1: отв") + name(QStringLiteral("Ли"))[0] +
                           name(QStringLiteral("Юдина"))[0]} +
               single(1, true) + grade(5)
        << utf8Lines({"Зайцев||прервана|4|-|1:4", "Юдина||кнопка|4|5|1:4"})
        << QStringList{
               QStringLiteral("log:4: проверка вопроса 2 оборвана: программа была прервана"),
               QStringLiteral("log:5: ") + torn + QStringLiteral("«     1: отв»"),
               QStringLiteral("log:5: ") + torn + QStringLiteral("«Имя ученика: Ли»")};
    // No line of the log starts with these characters, so the name is not split off. The answers
    // that follow therefore stay with Ким, who ends with 8 points.
    QTest::newRow("name line behind a line the program never writes")
        << name(QStringLiteral("Ким")) + single(1, true) +
               QStringList{QStringLiteral("@@@") + name(QStringLiteral("Ли"))[0]} +
               single(2, true) + grade(5)
        << QStringList{QStringLiteral("Ким||кнопка|8|5|1:4 2:4")}
        << QStringList{
               QStringLiteral("log:4: строка не похожа на строки журнала: «@@@Имя ученика: Ли»")};
}

void ReportTest::attempts() {
    QFETCH(QStringList, log);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, problems);
    Logs logs;
    // One file under the name "log", which is the prefix in the expected problems.
    const ClassLogs read = logs.read({{QStringLiteral("log"), cp1251Text(log)}});
    QCOMPARE(summaries(read), expected);
    QCOMPARE(::problems(read), problems);
}

// The example log has 12 points and grade 4, which fits four questions. Against a file of ten
// questions the maximum is 40, and 12 of 40 does not earn a 4. The report adds the remark itself,
// so it is read from the report's logs and not from what the reader gave.
void ReportTest::gradeOfAnotherQuestionFile() {
    Logs logs;
    ClassLogs read = logs.read({{QStringLiteral("PROFILE.pro"), cp1251Text(exampleLog())}});
    const QByteArray sample = assetBytes("QWST.TVX");
    // Stops here when the sample could not be read; otherwise the test would go on with an empty
    // question file and fail for a reason that is hard to see.
    QVERIFY(!sample.isEmpty());
    const FileCheck tenQuestions = checkQuestionBytes(sample);
    const ClassReport report(std::move(read), &tenQuestions);
    QCOMPARE(problems(report.logs()),
             QStringList{
                 QStringLiteral("PROFILE.pro:2: оценка 4 не сходится с баллами 12 из 40: попытка, "
                                "видимо, по другому файлу вопросов")});
}

// Two computers' logs go into one report. Their attempts keep the order of the files and each
// remembers its source, from which the table fills its file column.
void ReportTest::twoLogsMerged() {
    Logs logs;
    ClassLogs read = logs.read(
        {{QStringLiteral("PC01.pro"), cp1251Text(exampleLog())},
         {QStringLiteral("PC02.pro"),
          cp1251Text(name(QStringLiteral("Ученик 5Б")) + options(1, 1, "++++") + single(2, false) +
                     options(3, 3, "++++") +
                     typed(4, QStringLiteral("ТОКИО"), QStringLiteral("ТОКИО")) + grade(4))}});
    QCOMPARE(summaries(read), (utf8Lines({"Ученик 5А||кнопка|12|4|1:2 2:4 3:2 4:4",
                                          "Ученик 5Б||кнопка|12|4|1:4 2:0 3:4 4:4"})));
    QCOMPARE(read.attempts[1].source, QStringLiteral("PC02.pro"));
    // Without a question file the number of questions and their styles are taken from the headers
    // in the logs.
    const ClassReport report(std::move(read), nullptr);
    QCOMPARE(report.questionCount(), 4);
    QStringList rows;
    // Right means full marks. In question 1 one pupil has 2 points and the other 4, so it counts
    // as 1 of 2; question 4 is right for both.
    for (const auto& r : report.questionRows())
        rows << QStringLiteral("%1 %2 %3/%4")
                    .arg(r.number)
                    .arg(styleName(r.info.style))
                    .arg(r.right)
                    .arg(r.answered);
    QCOMPARE(rows, (utf8Lines({"1 несколько верных 1/2", "2 один верный 1/2", "3 соединение 1/2",
                               "4 ввод ответа 2/2"})));
    // The four counts stand for grades 2, 3, 4 and 5 in that order: two attempts with grade 4.
    QCOMPARE(report.gradeCounts(), (std::array<int, 4>{0, 0, 2, 0}));
}

// Fixes the tables byte for byte: mark, separator, decimal comma, line ends, quoting and the
// apostrophe that keeps a text from being read as a formula.
void ReportTest::csvBytes() {
    Logs logs;
    // Each attempt shows another end: the button, a repeat cut short, time out on the first
    // question, and the button again. The names hold the characters that need care in a table: a
    // semicolon, quotes and a leading equals sign.
    ClassLogs read =
        logs.read({{QStringLiteral("a.pro"),
                    cp1251Text(name(QStringLiteral("Ким; Ли")) + single(1, true) + grade(5) +
                               single(1, false) + name(QStringLiteral("\"Тигр\"")) + grade(2) +
                               single(1, false) + name(QStringLiteral("=HYPERLINK(\"x\")")) +
                               single(1, true) + grade(5))}});
    // The question's text takes two lines of the file. The table joins them with a blank, and the
    // semicolon in it forces the quotes.
    const FileCheck questions = checkQuestionBytes(cp1251Text(
        utf8Lines({"STYLE 2", "#", "QWST:", "Столица;", "России?", "END.", "GOTHIC:", "+", "Москва",
                   "-", "Омск", "-", "Тверь", "-", "Пермь", "END.", "EXIT"})));
    const ClassReport report(std::move(read), &questions);
    QCOMPARE(
        report.attemptsCsv(),
        QByteArray("\xEF\xBB\xBF") +
            QStringLiteral("Ученик;Файл;Строка;Повтор;Окончание;Баллы;Максимум;Оценка;В1\r\n"
                           "\"Ким; Ли\";a.pro;2;;кнопкой «Вперед»;4;4;5;4\r\n"
                           "\"Ким; Ли\";a.pro;5;да;прервана, оценки нет;0;4;;0\r\n"
                           "\"\"\"Тигр\"\"\";a.pro;8;;время вышло на вопросе 1 (в оценку он не "
                           "вошёл);0;4;2;0\r\n"
                           "\"'=HYPERLINK(\"\"x\"\")\";a.pro;12;;кнопкой «Вперед»;4;4;5;4\r\n")
                .toUtf8());
    // Every figure rests on the three graded attempts (the one cut short is not counted): 2 of
    // them right, 4 + 0 + 4 points of 12 → 2,7 an attempt, 66,7 %; a test of one question leaves
    // no rest of the test to set it against, so no discrimination.
    QCOMPARE(report.questionsCsv(),
             QByteArray("\xEF\xBB\xBF") +
                 QStringLiteral("Вопрос;Тип;Текст;Попыток в расчёте;Ответили;Верно;Доля верных, "
                                "%;Средний балл;Доля баллов, %;Различение, %;Замечание\r\n"
                                "1;один верный;\"Столица; России?\";3;3;2;67;2,7;66,7;;\r\n")
                     .toUtf8());
}

// Reads the finished picture back by colour and does not rely on positions, so the layout may move
// as long as the bars keep their colours and proportions.
void ReportTest::chartShowsTheGrades() {
    Logs logs;
    ClassLogs read =
        logs.read({{QStringLiteral("a.pro"),
                    cp1251Text(name(QStringLiteral("А")) + single(1, true) + grade(5) +
                               name(QStringLiteral("Б")) + single(1, true) + grade(5) +
                               name(QStringLiteral("В")) + single(1, false) + grade(2))}});
    const ClassReport report(std::move(read), nullptr);
    const QImage chart = drawReportChart(report);
    QVERIFY(!chart.isNull());
    // The bars in the colours of grades 2 to 5: the grade-5 bar is twice as tall as the grade-2
    // bar, and grades 3 and 4 have none.
    const QColor colours[] = {QColor(0xD9, 0x53, 0x4F), QColor(0xF0, 0xAD, 0x4E),
                              QColor(0x5B, 0xC0, 0xDE), QColor(0x5C, 0xB8, 0x5C)};
    // One counter for each grade from 2 to 5. Only exact matches count, so pixels blended at an
    // edge or in a label are ignored.
    std::array<int, 4> pixels{};
    for (int y = 0; y < chart.height(); ++y)
        for (int x = 0; x < chart.width(); ++x)
            for (size_t g = 0; g < 4; ++g)
                pixels[g] += chart.pixelColor(x, y) == colours[g] ? 1 : 0;
    // Asks for a real area first; with no bar at all the next comparison would hold as 0 equal to
    // 0.
    QVERIFY(pixels[0] > 1000);
    // Bars of the same width have areas in the ratio of their heights: two attempts with grade 5
    // against one with grade 2.
    QCOMPARE(pixels[3], 2 * pixels[0]);
    QCOMPARE(pixels[1], 0);
    QCOMPARE(pixels[2], 0);
}

// Makes what the row names at `path`: the example test, a link to it, a folder, a named pipe…
void makeQuestionPath(const QString& kind, const QString& path, const QTemporaryDir& dir) {
    // The example test is written on each call, as the copy and link kinds need it. A kind without
    // a branch, such as missing or device, creates nothing at the path.
    const QString test = dir.filePath(QStringLiteral("QWST.TVX"));
    QFile f(test);
    if (f.open(QIODevice::WriteOnly))
        f.write(cp1251Text(kExampleTest));
    // The copies below read the file by its path, so the bytes have to be written out before that.
    f.close();
    if (kind == QStringLiteral("file"))
        QVERIFY(QFile::copy(test, path));
    else if (kind == QStringLiteral("link to a file"))
        QVERIFY(QFile::link(test, path));
    else if (kind == QStringLiteral("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QFileInfo(path).fileName()));
    else if (kind == QStringLiteral("link to a folder"))
        QVERIFY(QFile::link(dir.path(), path));
    else if (kind == QStringLiteral("named pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QStringLiteral("unreadable")) {
        // A good copy that only its owner may write, so that the missing right to read is the one
        // thing that can stop the check. A failed QVERIFY leaves this helper alone, which is why
        // the callers ask currentTestFailed.
        QVERIFY(QFile::copy(test, path));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
}

// Shared by the test of the function and the test of the command, which must give the same reason.
const QString kPipe = QStringLiteral("это именованный канал, а не обычный файл");

// An empty error stands for a file that is accepted. Links are judged by what they lead to: one to
// a file passes, one to a folder is refused with the folder's reason.
void ReportTest::questionFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("regular file") << QStringLiteral("file") << QStringLiteral("");
    QTest::newRow("link to a regular file")
        << QStringLiteral("link to a file") << QStringLiteral("");
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("нет такого файла");
    QTest::newRow("folder") << QStringLiteral("folder")
                            << QStringLiteral("это папка, а не обычный файл");
    QTest::newRow("link to a folder")
        << QStringLiteral("link to a folder") << QStringLiteral("это папка, а не обычный файл");
    // Opening a named pipe for reading normally waits until someone opens it for writing. With no
    // writer the check would hang, so the kind of file has to be known before it is opened.
    QTest::newRow("named pipe with no writer") << QStringLiteral("named pipe") << kPipe;
    QTest::newRow("device") << QStringLiteral("device")
                            << QStringLiteral("это устройство, а не обычный файл");
    QTest::newRow("unreadable") << QStringLiteral("unreadable")
                                << QStringLiteral("нет прав на чтение");
}

void ReportTest::questionFile() {
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir dir;
    // The permission bits do not bind the superuser, so the row could not fail to read there and
    // is skipped.
    if (kind == QStringLiteral("unreadable") && ::geteuid() == 0)
        QSKIP("the superuser reads every file");
    // The device is one the system already has; the other kinds are made under a name in the
    // temporary folder.
    const QString path = kind == QStringLiteral("device") ? QStringLiteral("/dev/null")
                                                          : dir.filePath(QStringLiteral("given"));
    makeQuestionPath(kind, path, dir);
    // A failure inside the helper returns from the helper only. Without this check the test would
    // go on with a path that was not prepared.
    if (QTest::currentTestFailed())
        return;
    QString said;
    // The result and the message exclude each other: a refused file gives no value and a reason,
    // an accepted one its four questions and an empty message.
    const std::optional<FileCheck> check = checkedQuestionFile(path, said);
    QCOMPARE(said, error);
    QCOMPARE(check.has_value(), error.isEmpty());
    if (check)
        QCOMPARE(check->questionCount, 4);
}

void ReportTest::commandRefusesQuestionFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("regular file") << QStringLiteral("file") << 0 << QStringLiteral("");
    QTest::newRow("missing") << QStringLiteral("missing") << 2
                             << QStringLiteral("нет такого файла");
    QTest::newRow("folder") << QStringLiteral("folder") << 2
                            << QStringLiteral("это папка, а не обычный файл");
    QTest::newRow("named pipe with no writer") << QStringLiteral("named pipe") << 2 << kPipe;
}

void ReportTest::commandRefusesQuestionFile() {
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("given"));
    makeQuestionPath(kind, path, dir);
    if (QTest::currentTestFailed())
        return;
    Logs logs;
    const QString log = logs.write(QStringLiteral("PROFILE.pro"), cp1251Text(exampleLog()));
    const QString out = dir.filePath(QStringLiteral("report"));
    QProcess report;
    // REPORT_PATH comes from the build and names the built command. It runs as its own process, so
    // the test sees what a teacher sees: a status, two streams and files.
    report.start(QStringLiteral(REPORT_PATH),
                 {log, QStringLiteral("--questions"), path, QStringLiteral("--out"), out});
    QVERIFY(report.waitForFinished(30000));
    QCOMPARE(report.exitStatus(), QProcess::NormalExit);
    QCOMPARE(report.exitCode(), status);
    const QString said = QString::fromUtf8(report.readAllStandardError());
    // A good question file leaves the error stream empty. A refused one gives status 2 and one
    // exact line that names the path and the reason.
    if (status == 0) {
        QCOMPARE(said, QString());
        QVERIFY(QFile::exists(QDir(out).filePath(QStringLiteral("pupils.csv"))));
    } else {
        QCOMPARE(said, path + QStringLiteral(": не удалось прочитать файл вопросов: ") + error +
                           QStringLiteral("\n"));
        // The refusal comes before the tables are written, so no half report is left in the
        // folder.
        QVERIFY(!QFile::exists(QDir(out).filePath(QStringLiteral("attempts.csv"))));
    }
}

// A damaged header can name a question far outside the test. The columns give the log, whether the
// question file is known, the number of questions the report must settle on, and the attempts and
// remarks expected.
void ReportTest::damagedQuestionNumbers_data() {
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("problems");
    const QString damaged =
        QStringLiteral(": заголовок, видимо, испорчен; баллы вошли в сумму попытки, но ни "
                       "в один вопрос");
    // The file has four questions, so 200000 cannot be one. Its 2 points stay in the total of 12
    // but go to no question: the list adds up to 10.
    QTest::newRow("past the question file's count")
        << name(QStringLiteral("Ан")) + options(1, 1, "+--+") + single(2, true) +
               options(200000, 3, "++--") +
               typed(4, QStringLiteral("МОСКВА"), QStringLiteral("МОСКВА")) + grade(4)
        << true << 4 << QStringList{QStringLiteral("Ан||кнопка|12|4|1:2 2:4 4:4")}
        << QStringList{
               QStringLiteral(
                   "log:9: номер вопроса 200000 больше, чем вопросов в файле вопросов (4)") +
               damaged};
    // Without a file the other checks set the measure; they reach 3. The damaged one was answered
    // wrong and so takes nothing from or gives nothing to the total.
    QTest::newRow("far past every other attempt's")
        << name(QStringLiteral("Ан")) + answered(1, 3) + grade(5) + name(QStringLiteral("Бо")) +
               single(1, true) + single(200000, false) + single(3, true) + grade(4)
        << false << 3 << utf8Lines({"Ан||кнопка|12|5|1:4 2:4 3:4", "Бо||кнопка|8|4|1:4 3:4"})
        << QStringList{
               QStringLiteral("log:12: номер вопроса 200000 далеко за номерами, до которых доходят "
                              "попытки (3)") +
               damaged};
    // There is no second attempt to compare with, yet the neighbours 1, 2 and 4 still show that
    // the number is out of line. All four checks earned points, so the total is 16 while three
    // questions are listed.
    QTest::newRow("in the only attempt")
        << name(QStringLiteral("Ан")) + answered(1, 2) + single(200000, true) + single(4, true) +
               grade(5)
        << false << 4 << QStringList{QStringLiteral("Ан||кнопка|16|5|1:4 2:4 4:4")}
        << QStringList{
               QStringLiteral("log:6: номер вопроса 200000 далеко за номерами, до которых доходят "
                              "попытки (4)") +
               damaged};
    // Nothing follows the damaged header, so the checks before it alone must settle that the test
    // has three questions.
    QTest::newRow("as the last check")
        << name(QStringLiteral("Ан")) + answered(1, 3) + single(200000, false) + grade(5) << false
        << 3 << QStringList{QStringLiteral("Ан||кнопка|12|5|1:4 2:4 3:4")}
        << QStringList{
               QStringLiteral("log:8: номер вопроса 200000 далеко за номерами, до которых доходят "
                              "попытки (3)") +
               damaged};
    // A gap is not damage by itself. Number 6 after 1 is near enough to be believed, so the report
    // has six questions and no remark.
    QTest::newRow("headers lost in between")
        << name(QStringLiteral("Ан")) + single(1, true) + single(6, true) + grade(5) << false << 6
        << QStringList{QStringLiteral("Ан||кнопка|8|5|1:4 6:4")} << QStringList{};
    // An attempt may begin at a high number when the start of the log is lost. Its numbers 7 and 8
    // are confirmed by Бо's whole attempt, and the only remark is about the missing name.
    QTest::newRow("log cut at its start")
        << answered(7, 8) + grade(5) + name(QStringLiteral("Бо")) + answered(1, 8) + grade(5)
        << false << 8
        << utf8Lines({"||кнопка|8|5|7:4 8:4", "Бо||кнопка|32|5|1:4 2:4 3:4 4:4 5:4 6:4 7:4 8:4"})
        << QStringList{QStringLiteral("log:1: попытка без строки «Имя ученика:» перед ней")};
}

void ReportTest::damagedQuestionNumbers() {
    QFETCH(QStringList, log);
    QFETCH(bool, withFile);
    QFETCH(int, questions);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, problems);
    Logs logs;
    const FileCheck test = checkQuestionBytes(cp1251Text(kExampleTest));
    // The file is passed in some rows only; without it the report has to judge the numbers by the
    // logs.
    const ClassReport report(logs.read({{QStringLiteral("log"), cp1251Text(log)}}),
                             withFile ? &test : nullptr);
    QCOMPARE(summaries(report.logs()), expected);
    QCOMPARE(::problems(report.logs()), problems);
    QCOMPARE(report.questionCount(), questions);
    // The tables are as wide as the test, whatever number a damaged header names.
    QCOMPARE(static_cast<int>(report.questionRows().size()), questions);
    const QString csvHeader =
        QString::fromUtf8(report.attemptsCsv()).section(QStringLiteral("\r\n"), 0, 0);
    // Eight columns stand before the questions, from the pupil to the grade. The header has no
    // quoted field, so a plain split at semicolons counts its columns.
    QCOMPARE(csvHeader.split(QLatin1Char(';')).size(), 8 + questions);
    // The chart of an empty report gives the fixed part of the height, and each question adds 28
    // pixels. A believed number of 200000 would make the picture millions of pixels tall.
    QCOMPARE(drawReportChart(report).height(),
             drawReportChart(ClassReport(ClassLogs{}, nullptr)).height() + 28 * questions);
}

// More points than the test can give mean that a question was counted repeatedly. The expected row
// shows the remark in the table as well as among the problems.
void ReportTest::pointsOverMaximum_data() {
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("problems");
    const QString over =
        QStringLiteral("баллов 20 больше максимума 16: вопрос засчитан не один раз (тест, "
                       "видимо, остановился на нём, и его проверяли снова)");
    // Question 1 checked five times with full marks: 5 × 4 = 20 points, where four questions allow
    // 16. The table still gives the question its 4.
    const QStringList stalled = options(1, 1, "++++") + options(1, 1, "++++") +
                                options(1, 1, "++++") + options(1, 1, "++++") +
                                options(1, 1, "++++") + grade(5);
    QTest::newRow("stalled test, with the question file")
        << name(QStringLiteral("Ан")) + stalled << true
        << QStringLiteral("Ан;log;2;;\"кнопкой «Вперед»; баллов больше максимума\";20;16;5;4;;;")
        << QStringList{QStringLiteral("log:2: ") + over};
    // With no question file the maximum comes from Бо, whose attempt reaches question 4: again 16.
    QTest::newRow("stalled test, maximum from the logs")
        << name(QStringLiteral("Ан")) + stalled + name(QStringLiteral("Бо")) + answered(1, 4) +
               grade(5)
        << false
        << QStringLiteral("Ан;log;2;;\"кнопкой «Вперед»; баллов больше максимума\";20;16;5;4;;;")
        << QStringList{QStringLiteral("log:2: ") + over};
    // Exactly the maximum is in order: the limit is passed at more than 16, not at 16.
    QTest::newRow("at the maximum")
        << name(QStringLiteral("Ан")) + options(1, 1, "++++") + single(2, true) +
               options(3, 3, "++++") + typed(4, QStringLiteral("ТОКИО"), QStringLiteral("ТОКИО")) +
               grade(5)
        << true << QStringLiteral("Ан;log;2;;кнопкой «Вперед»;16;16;5;4;4;4;4") << QStringList{};
}

void ReportTest::pointsOverMaximum() {
    QFETCH(QStringList, log);
    QFETCH(bool, withFile);
    QFETCH(QString, row);
    QFETCH(QStringList, problems);
    Logs logs;
    const FileCheck test = checkQuestionBytes(cp1251Text(kExampleTest));
    const ClassReport report(logs.read({{QStringLiteral("log"), cp1251Text(log)}}),
                             withFile ? &test : nullptr);
    QCOMPARE(::problems(report.logs()), problems);
    // Section 1 is the first row under the column names, which here is Ан's attempt.
    QCOMPARE(QString::fromUtf8(report.attemptsCsv()).section(QStringLiteral("\r\n"), 1, 1), row);
}

// A teacher may hand over one log twice or under two names. Counting it twice would double its
// attempts, so a repeated log is recognized by its content and leaves a remark in place of its
// attempts.
void ReportTest::logGivenTwice_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArrayList>("contents");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("problems");
    const QByteArray a = cp1251Text(name(QStringLiteral("Ан")) + single(1, true) + grade(5));
    const QByteArray b = cp1251Text(name(QStringLiteral("Бо")) + single(1, false) + grade(2));
    const QByteArray damaged = cp1251Text(name(QStringLiteral("Ан")) +
                                          QStringList{QStringLiteral("@@@")} + single(1, true));
    const QString twice =
        QStringLiteral("тот же журнал, что и a.pro: его попытки посчитаны один раз");
    // The same name and the same content: the remark then names the file as a repeat of itself.
    QTest::newRow("the same name twice") << utf8Lines({"a.pro", "a.pro"}) << QByteArrayList{a, a}
                                         << QStringList{QStringLiteral("Ан||кнопка|4|5|1:4")}
                                         << QStringList{QStringLiteral("a.pro: ") + twice};
    // The copy comes after another log, so each new log has to be compared with the earlier ones
    // and not just with the one before it.
    QTest::newRow("a copy under another name")
        << utf8Lines({"a.pro", "b.pro", "c.pro"}) << QByteArrayList{a, b, a}
        << utf8Lines({"Ан||кнопка|4|5|1:4", "Бо||кнопка|0|2|1:0"})
        << QStringList{QStringLiteral("c.pro: ") + twice};
    // The lines agree and the bytes do not, since LF stands in place of CR LF. It still counts as
    // the same log.
    QTest::newRow("a copy with other line ends")
        << utf8Lines({"a.pro", "b.pro"})
        << QByteArrayList{a, withLineEnds(name(QStringLiteral("Ан")) + single(1, true) + grade(5),
                                          "\n")}
        << QStringList{QStringLiteral("Ан||кнопка|4|5|1:4")}
        << QStringList{QStringLiteral("b.pro: ") + twice};
    // The repeat must not bring its damaged line along a second time; its own remark is the only
    // thing it adds.
    QTest::newRow("its damaged lines are named once")
        << utf8Lines({"a.pro", "b.pro"}) << QByteArrayList{damaged, damaged}
        << QStringList{QStringLiteral("Ан||прервана|4|-|1:4")}
        << QStringList{QStringLiteral("a.pro:2: строка не похожа на строки журнала: «@@@»"),
                       QStringLiteral("b.pro: ") + twice};
    QTest::newRow("two logs") << utf8Lines({"a.pro", "b.pro"}) << QByteArrayList{a, b}
                              << utf8Lines({"Ан||кнопка|4|5|1:4", "Бо||кнопка|0|2|1:0"})
                              << QStringList{};
    // Two computers where the same name was typed and nothing answered give equal logs. They hold
    // no attempts that could be counted twice, so there is no remark.
    QTest::newRow("two logs alike without attempts")
        << utf8Lines({"a.pro", "b.pro"})
        << QByteArrayList{cp1251Text(name(QStringLiteral("Ан"))),
                          cp1251Text(name(QStringLiteral("Ан")))}
        << QStringList{} << QStringList{};
}

void ReportTest::logGivenTwice() {
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, contents);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, problems);
    Logs logs;
    ClassLogs read;
    // Written and read one at a time: in the first row both files have the same name, and the
    // second write replaces the first.
    for (qsizetype i = 0; i < names.size(); ++i)
        QVERIFY(readResultsLog(logs.write(names[i], contents[i]), names[i], read));
    QCOMPARE(summaries(read), expected);
    QCOMPARE(::problems(read), problems);
}

// One row for each pupil over both logs. Case and extra blanks do not make a new pupil, so "Иванов
// 5А" and "иванов  5а " are one.
void ReportTest::pupilsCsv() {
    Logs logs;
    // Иванов's grades are 2 and 5 in the first log and 3 in the second, which gives last 3 and
    // best 5. The first attempt stands before any name line, so it goes to a row for the nameless.
    ClassLogs read =
        logs.read({{QStringLiteral("a.pro"),
                    cp1251Text(single(1, true) + grade(5) + name(QStringLiteral("Иванов 5А")) +
                               single(1, false) + grade(2) + single(1, true) + grade(5) +
                               name(QStringLiteral("Ёлкин 5А")) + single(1, true) + grade(4) +
                               name(QStringLiteral("Жуков 5А")) + single(1, true))},
                   {QStringLiteral("b.pro"),
                    cp1251Text(name(QStringLiteral("Елисеев 5А")) + single(1, false) + grade(3) +
                               name(QStringLiteral("иванов  5а ")) + single(1, false) + grade(3) +
                               name(QStringLiteral("+Петров; 5Б")) + single(1, true) + grade(5))}});
    const ClassReport report(std::move(read), nullptr);
    // Alphabetical as in the class journal (Ё between Е and Ж); Иванов's three attempts in
    // one row, under the spelling of the last; Жуков's test was cut short.
    QCOMPARE(report.pupilsCsv(),
             QByteArray("\xEF\xBB\xBF") +
                 QStringLiteral("Ученик;Попыток;Последняя оценка;Лучшая оценка\r\n"
                                "(без имени);1;5;5\r\n"
                                "\"'+Петров; 5Б\";1;5;5\r\n"
                                "Елисеев 5А;1;3;3\r\n"
                                "Ёлкин 5А;1;4;4\r\n"
                                "Жуков 5А;1;;\r\n"
                                "иванов  5а ;3;3;5\r\n")
                     .toUtf8());
}

// The command line: each way of giving it wrongly ends with the usage text on the error stream
// and status 2; --help prints it on the output; options stand anywhere among the logs.
void ReportTest::commandLine_data() {
    // The placeholders are replaced in the test, since the folder is not known when the rows are
    // made.
    QTest::addColumn<QStringList>("args"); // "LOG" stands for the log, "OUT" for the folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // a piece of the output; empty: the usage text on stderr
    const QString usage = QStringLiteral("profile-report PROFILE.pro [ещё журналы…]");
    QTest::newRow("--help") << utf8Lines({"--help"}) << 0 << usage;
    // Help wins even where the rest of the line would be incomplete: there is no --out here, and
    // the status is 0.
    QTest::newRow("--help after a log") << utf8Lines({"LOG", "--help"}) << 0 << usage;
    QTest::newRow("no arguments") << QStringList() << 2 << QString();
    QTest::newRow("no --out") << utf8Lines({"LOG"}) << 2 << QString();
    QTest::newRow("no log") << utf8Lines({"--out", "OUT"}) << 2 << QString();
    QTest::newRow("--out without its folder") << utf8Lines({"LOG", "--out"}) << 2 << QString();
    QTest::newRow("an option it does not know")
        << utf8Lines({"LOG", "--out", "OUT", "--quick"}) << 2 << QString();
    // The one complete command line among the rows; the folder comes first, so the option must
    // take its value and leave the log for the list.
    QTest::newRow("--out before the log")
        << utf8Lines({"--out", "OUT", "LOG"}) << 0 << QStringLiteral("Журналов: 1,");
}

void ReportTest::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    Logs logs;
    const QString log = logs.write(QStringLiteral("PROFILE.pro"), cp1251Text(exampleLog()));
    const QString folder = logs.dir.filePath(QStringLiteral("report"));
    // Replacement is case-sensitive, so the option --out is left as it is and the word OUT becomes
    // the folder.
    args.replaceInStrings(QStringLiteral("LOG"), log);
    args.replaceInStrings(QStringLiteral("OUT"), folder);
    QProcess report;
    report.start(QStringLiteral(REPORT_PATH), args);
    QVERIFY(report.waitForFinished(30000));
    QCOMPARE(report.exitStatus(), QProcess::NormalExit);
    const QString said = QString::fromUtf8(report.readAllStandardOutput());
    const QString err = QString::fromUtf8(report.readAllStandardError());
    QCOMPARE(report.exitCode(), status);
    // An empty column means a wrong command line: the usage text goes to the error stream, the
    // output stays empty, and the folder is not created.
    if (out.isEmpty()) {
        QVERIFY2(err.startsWith(QStringLiteral("Сводка по журналам")), qPrintable(err));
        QCOMPARE(said, QString());
        QVERIFY(!QFileInfo::exists(folder));
    } else {
        QVERIFY2(said.contains(out), qPrintable(said + err));
    }
}

// A folder under a table's or the chart's name is not replaced: the report fails, saying why.
void ReportTest::tableNotWrittenOverAFolder_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("a table") << QStringLiteral("pupils.csv");
    QTest::newRow("the chart") << QStringLiteral("chart.png");
}

void ReportTest::tableNotWrittenOverAFolder() {
    QFETCH(QString, name);
    Logs logs;
    const QString log = logs.write(QStringLiteral("PROFILE.pro"), cp1251Text(exampleLog()));
    const QDir folder(logs.dir.filePath(QStringLiteral("report")));
    // Creates the report folder and, inside it, a folder that bears the name of the file to be
    // written.
    QVERIFY(folder.mkpath(name));
    QProcess report;
    report.start(QStringLiteral(REPORT_PATH), {log, QStringLiteral("--out"), folder.path()});
    QVERIFY(report.waitForFinished(30000));
    // A file that could not be written ends in status 2, the same as an unreadable question file,
    // and the error line gives the full path and the reason.
    QCOMPARE(report.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(report.readAllStandardError()),
             folder.filePath(name) +
                 QStringLiteral(": не удалось записать: это папка, а не обычный файл: на его "
                                "место файл не пишется\n"));
    // The folder must still be there; replacing it could destroy what a teacher keeps in it.
    QVERIFY(QFileInfo(folder.filePath(name)).isDir());
}

// Item analysis of classes small enough to work out by hand. Each row: the attempts, then per
// question "number|facility|discrimination|remark", then the summary's values in its order.
void ReportTest::itemAnalysis_data() {
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("summary");

    // Five pupils, points on questions 1, 2, 3 and the totals T:
    //   Ан 4 4 3 = 11;  Бо 3 4 2 = 9;  Ви 2 0 2 = 4;  Гу 1 4 0 = 5;  Де 0 0 1 = 1.
    // Facility = mean ÷ 4 × 100: q1 10/5 = 2 → 50,0; q2 12/5 = 2,4 → 60,0; q3 8/5 = 1,6 → 40,0.
    // Discrimination, q against the rest R = T − q:
    //   q1 = 4 3 2 1 0 (mean 2), R = 7 6 2 4 1 (mean 4); deviations 2 1 0 −1 −2 and
    //   3 2 −2 0 −3: Σ products 6+2+0+0+6 = 14, Σ squares 10 and 26; 14/√260 = 0,8682 → 86,8.
    //   q2 = 4 4 0 4 0 (mean 2,4), R = 7 5 4 1 1 (mean 3,6); deviations 1,6 1,6 −2,4 1,6 −2,4 and
    //   3,4 1,4 0,4 −2,6 −2,6: Σ products 8,8, Σ squares 19,2 and 27,2; 8,8/√522,24 = 0,3851
    //   → 38,5.
    //   q3 = 3 2 2 0 1 (mean 1,6), R = 8 7 2 5 0 (mean 4,4); deviations 1,4 0,4 0,4 −1,6 −0,6
    //   and 3,6 2,6 −2,4 0,6 −4,4: Σ products 6,8, Σ squares 5,2 and 45,2; 6,8/√235,04 = 0,4435
    //   → 44,4.
    // Totals 11 9 4 5 1: mean 6, median 5 (1 4 5 9 11); deviations 5 3 −2 −1 −5, squares 64,
    // variance 64/4 = 16, SD 4.
    // Item variances (n − 1): 10/4 = 2,5; 19,2/4 = 4,8; 5,2/4 = 1,3; sum 8,6.
    // Alpha = 3/2 × (1 − 8,6/16) = 0,69375 → 69,4. SEM = 4 × √(1 − 0,69375) = 4 × 0,5534 = 2,2.
    // Ан's second attempt and Жу's cut-short one are not counted.
    QTest::newRow("five pupils") << attempt("Ан", 4, 4, 3) + attempt("Бо", 3, 4, 2) +
                                        attempt("Ви", 2, 0, 2) + attempt("Гу", 1, 4, 0) +
                                        attempt("Де", 0, 0, 1) + attempt("ан ", 0, 0, 0) +
                                        name(QStringLiteral("Жу")) + worth(1, 4)
                                 << utf8Lines({"1|50,0|86,8|", "2|60,0|38,5|", "3|40,0|44,4|"})
                                 << utf8Lines({"5", "3", "6,0", "5,0", "4,0", "69,4", "2,2"});

    // Four pupils, an even count: Ан 4 4 4 = 12; Бо 4 0 2 = 6; Ви 2 4 1 = 7; Гу 0 0 0 = 0.
    // Facility: q1 10/16 → 62,5; q2 8/16 → 50,0; q3 7/16 = 43,75 → 43,8 (halves round up).
    // q1 = 4 4 2 0 (mean 2,5), R = 8 2 5 0 (mean 3,75): deviations 1,5 1,5 −0,5 −2,5 and 4,25
    //   −1,75 1,25 −3,75; Σ products 12,5, Σ squares 11 and 36,75: 12,5/√404,25 = 0,6217 → 62,2.
    // q2 = 4 0 4 0 (mean 2), R = 8 6 3 0 (mean 4,25): deviations ±2 and 3,75 1,75 −1,25 −4,25;
    //   Σ products 10, Σ squares 16 and 36,75: 10/√588 = 0,4124 → 41,2.
    // q3 = 4 2 1 0 (mean 1,75), R = 8 4 6 0 (mean 4,5): deviations 2,25 0,25 −0,75 −1,75 and
    //   3,5 −0,5 1,5 −4,5; Σ products 14,5, Σ squares 8,75 and 35: 14,5/√306,25 = 14,5/17,5 =
    //   0,8286 → 82,9.
    // Totals 12 6 7 0: mean 6,25 → 6,3; median (6 + 7)/2 = 6,5; deviations 5,75 −0,25 0,75
    // −6,25, squares 72,75, variance 72,75/3 = 24,25, SD 4,924 → 4,9.
    // Item variances: 11/3 + 16/3 + 8,75/3 = 35,75/3 = 11,917; alpha = 3/2 × (1 − 11,917/24,25)
    // = 0,7629 → 76,3; SEM = 4,924 × √0,2371 = 2,398 → 2,4.
    QTest::newRow("four pupils") << attempt("Ан", 4, 4, 4) + attempt("Бо", 4, 0, 2) +
                                        attempt("Ви", 2, 4, 1) + attempt("Гу", 0, 0, 0)
                                 << utf8Lines({"1|62,5|62,2|", "2|50,0|41,2|", "3|43,8|82,9|"})
                                 << utf8Lines({"4", "3", "6,3", "6,5", "4,9", "76,3", "2,4"});

    // One attempt: 4, 0, 2 points. Facility 100, 0, 50; no spread anywhere, so no
    // discrimination, deviation, alpha or error; mean and median 6.
    QTest::newRow("one attempt") << attempt("Ан", 4, 0, 2)
                                 << utf8Lines({"1|100,0||почти все справились",
                                               "2|0,0||почти никто не справился", "3|50,0||"})
                                 << utf8Lines({"1", "3", "6,0", "6,0", "", "", ""});

    // Nobody scores on question 2: Ан 4 0 3 = 7, Бо 2 0 1 = 3, Ви 0 0 2 = 2.
    // q1 = 4 2 0 (mean 2), R = 3 1 2 (mean 2): deviations 2 0 −2 and 1 −1 0, Σ products 2,
    //   Σ squares 8 and 2: 2/√16 = 0,5 → 50,0. q3 = 3 1 2, R = 4 2 0: likewise 50,0.
    // q2 has no spread: no discrimination, and no division by zero.
    // Totals 7 3 2: mean 4, median 3, squares 9+1+4 = 14, variance 7, SD √7 = 2,65 → 2,6.
    // Item variances 8/2 = 4, 0, 2/2 = 1: alpha = 3/2 × (1 − 5/7) = 0,4286 → 42,9;
    // SEM = √7 × √(4/7) = 2.
    QTest::newRow("a question nobody scored on")
        << attempt("Ан", 4, 0, 3) + attempt("Бо", 2, 0, 1) + attempt("Ви", 0, 0, 2)
        << utf8Lines({"1|50,0|50,0|", "2|0,0||почти никто не справился", "3|50,0|50,0|"})
        << utf8Lines({"3", "3", "4,0", "3,0", "2,6", "42,9", "2,0"});

    // Only attempts cut short: nothing to count, every figure empty.
    QTest::newRow("no graded attempt")
        << name(QStringLiteral("Ан")) + worth(1, 4) + single(2, true) + worth(3, 1)
        << utf8Lines({"1|||", "2|||", "3|||"}) << utf8Lines({"0", "3", "", "", "", "", ""});
}

// Runs each worked example through the two tables that show the figures, so rounding, decimal
// comma and empty fields are checked together with the arithmetic.
void ReportTest::itemAnalysis() {
    QFETCH(QStringList, log);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, summary);
    Logs logs;
    const ClassReport report(logs.read({{QStringLiteral("log"), cp1251Text(log)}}), nullptr);
    QCOMPARE(report.questionCount(), 3);
    // The first graded attempt of each pupil counts. In the first row this drops "ан ", who is Ан
    // again, and Жу, who has no grade, and leaves five.
    const ItemAnalysis analysis(report, CountedAttempts::FirstOfEachPupil);
    // The table, in its order of rows (hardest first), gives each question its figures.
    QStringList got;
    for (const QString& row : tableRows(report.questionsCsv(analysis))) {
        const QStringList f = row.split(QLatin1Char(';'));
        // No field in these rows holds a semicolon, so a plain split is enough. Columns 0, 8, 9
        // and 10 are the number, the share of points, the discrimination and the remark.
        QCOMPARE(f.size(), 11);
        got << QStringList{f[0], f[8], f[9], f[10]}.join(QLatin1Char('|'));
    }
    // The table runs from the hardest question to the easiest, the expected rows by number.
    // Sorting as text works because the numbers have one digit.
    got.sort();
    QCOMPARE(got, questions);
    QStringList names;
    QStringList values;
    for (const QString& row : tableRows(analysis.summaryCsv())) {
        // Splits at the first semicolon only: the name goes left and the rest, with its own
        // semicolons if it has some, stays whole on the right.
        names << row.section(QLatin1Char(';'), 0, 0);
        values << row.section(QLatin1Char(';'), 1);
    }
    QCOMPARE(names, utf8Lines({"Попыток в расчёте", "Вопросов", "Средний балл", "Медиана",
                               "Стандартное отклонение", "Альфа Кронбаха, %", "Стандартная ошибка",
                               "Замечание"}));
    // The last value is a sentence and not a figure. Taking it off leaves the seven figures of the
    // row and the sentence for the checks that follow.
    const QString basis = values.takeLast();
    QCOMPARE(values, summary);
    // Below ten attempts the summary says plainly that the figures mean little.
    QCOMPARE(basis.contains(QStringLiteral("мало что значат")), summary[0].toInt() < 10);
    // The sentence must repeat the number of counted attempts that the first figure gives.
    QVERIFY(basis.contains(QStringLiteral("попыток в расчёте — ") + summary[0]));
}

// The rows sit on both sides of each limit: 90 and 89,9, 20 and 20,1 for the facility, below 0, 0,
// 19,9 and 20 for the discrimination. The last column says whether the question needs the
// teacher's attention.
void ReportTest::remarks_data() {
    QTest::addColumn<double>("facility"); // negative: none
    QTest::addColumn<double>("discrimination");
    QTest::addColumn<bool>("hasDiscrimination");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<bool>("problem");
    const QString all = QStringLiteral("почти все справились");
    const QString none = QStringLiteral("почти никто не справился");
    const QString check =
        QStringLiteral("сильные ученики ошибаются чаще слабых: проверьте, верно ли отмечен ответ");
    const QString weak = QStringLiteral("вопрос плохо отличает знающих");
    QTest::newRow("ordinary") << 50.0 << 45.0 << true << QString() << false;
    // The limit itself belongs to the remark. An easy question is remarked on but is no problem,
    // unlike one that hardly anybody solved.
    QTest::newRow("facility 90") << 90.0 << 30.0 << true << all << false;
    QTest::newRow("facility 89,9") << 89.9 << 30.0 << true << QString() << false;
    QTest::newRow("facility 20") << 20.0 << 30.0 << true << none << true;
    QTest::newRow("facility 20,1") << 20.1 << 30.0 << true << QString() << false;
    QTest::newRow("discrimination −0,1") << 50.0 << -0.1 << true << check << true;
    // Zero is not yet the case where strong pupils fail more often; it falls under the weaker
    // remark about telling pupils apart.
    QTest::newRow("discrimination 0") << 50.0 << 0.0 << true << weak << true;
    QTest::newRow("discrimination 19,9") << 50.0 << 19.9 << true << weak << true;
    QTest::newRow("discrimination 20") << 50.0 << 20.0 << true << QString() << false;
    QTest::newRow("no discrimination") << 0.0 << 0.0 << false << none << true;
    // Both remarks apply and are joined with a semicolon. The weak discrimination makes it a
    // problem, which the easiness alone would not.
    QTest::newRow("easy and weak")
        << 95.0 << 10.0 << true << all + QStringLiteral("; ") + weak << true;
    // A negative facility stands for none, since a table column cannot hold a missing number; the
    // test turns it into nullopt.
    QTest::newRow("no attempts") << -1.0 << 0.0 << false << QString() << false;
}

void ReportTest::remarks() {
    QFETCH(double, facility);
    QFETCH(double, discrimination);
    QFETCH(bool, hasDiscrimination);
    QFETCH(QString, remark);
    QFETCH(bool, problem);
    // Starts with the opposite of the expected answer, so the check passes only if questionRemark
    // sets the flag in either case.
    bool isProblem = !problem;
    QCOMPARE(questionRemark(facility >= 0 ? std::optional(facility) : std::nullopt,
                            hasDiscrimination ? std::optional(discrimination) : std::nullopt,
                            isProblem),
             remark);
    QCOMPARE(isProblem, problem);
}

// Which attempts the analysis counts: graded ones only; each pupil's first (names compared as
// the pupils' table compares them), or all.
void ReportTest::countedAttempts_data() {
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("first"); // "pupil:line" of each counted attempt
    QTest::addColumn<QStringList>("all");
    QTest::newRow("a second attempt")
        << name(QStringLiteral("Ан")) + single(1, false) + grade(2) + single(1, true) + grade(5)
        << utf8Lines({"Ан:2"}) << utf8Lines({"Ан:2", "Ан:5"});
    // The second spelling differs in case and blanks and is still the same pupil, so it is no
    // first attempt. Where all attempts count, each keeps the name as typed.
    QTest::newRow("the same pupil typed otherwise")
        << name(QStringLiteral("Иванов 5А")) + single(1, false) + grade(2) +
               name(QStringLiteral(" иванов  5а")) + single(1, true) + grade(5)
        << utf8Lines({"Иванов 5А:2"}) << utf8Lines({"Иванов 5А:2", " иванов  5а:6"});
    QTest::newRow("a first attempt cut short")
        << name(QStringLiteral("Ан")) + single(1, true) + name(QStringLiteral("Ан")) +
               single(1, false) + grade(2)
        << utf8Lines({"Ан:5"}) << utf8Lines({"Ан:5"});
    QTest::newRow("two pupils") << name(QStringLiteral("Ан")) + single(1, true) + grade(5) +
                                       name(QStringLiteral("Бо")) + single(1, false) + grade(2)
                                << utf8Lines({"Ан:2", "Бо:6"}) << utf8Lines({"Ан:2", "Бо:6"});
}

void ReportTest::countedAttempts() {
    QFETCH(QStringList, log);
    QFETCH(QStringList, first);
    QFETCH(QStringList, all);
    Logs logs;
    const ClassReport report(logs.read({{QStringLiteral("log"), cp1251Text(log)}}), nullptr);
    // The line is the one of the attempt's first check, so it tells two attempts of one pupil
    // apart.
    const auto counted = [&report](CountedAttempts which) {
        QStringList out;
        for (const Attempt* a : report.countedAttempts(which))
            out << QStringLiteral("%1:%2").arg(a->pupil).arg(a->line);
        return out;
    };
    QCOMPARE(counted(CountedAttempts::FirstOfEachPupil), first);
    QCOMPARE(counted(CountedAttempts::All), all);
    // The summary says which.
    QCOMPARE(ItemAnalysis(report, CountedAttempts::All).test().attempts,
             static_cast<int>(all.size()));
}

// What the pupils answered, for the four-question example test: options and pairs with the
// question file's captions, the typed texts most frequent first, one row for the one-answer
// question. The attempt cut short is not counted.
void ReportTest::answersCsv() {
    Logs logs;
    // Four pupils, the last cut short after question 1. Гу's four wrong options must not show in
    // the counts, which stay at three for each question.
    const QStringList log =
        name(QStringLiteral("Ан")) + options(1, 1, "+--+") + single(2, true) +
        options(3, 3, "++--") + typed(4, QStringLiteral("ТОКИО"), QStringLiteral("ТОКИО")) +
        grade(4) + name(QStringLiteral("Бо")) + options(1, 1, "++++") + single(2, false) +
        options(3, 3, "++++") + typed(4, QStringLiteral("ТОКИО"), QStringLiteral("МОСКВА")) +
        grade(4) + name(QStringLiteral("Ви")) + options(1, 1, "-+-+") + single(2, true) +
        options(3, 3, "+-+-") + typed(4, QStringLiteral("ТОКИО"), QStringLiteral("МОСКВА")) +
        grade(3) + name(QStringLiteral("Гу")) + options(1, 1, "----");
    const FileCheck test = checkQuestionBytes(cp1251Text(kExampleTest));
    const ClassReport report(logs.read({{QStringLiteral("log"), cp1251Text(log)}}), &test);
    const ItemAnalysis analysis(report, CountedAttempts::FirstOfEachPupil);
    const QByteArray csv = analysis.answersCsv();
    // Checks the mark itself, since tableRows drops three bytes without looking at them.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(csv.mid(3)).section(QStringLiteral("\r\n"), 0, 0),
             QStringLiteral("Вопрос;Тип;Вариант;Верно;Неверно;Доля, %"));
    // For options and pairs the share is that of right verdicts: option 1 is right for two of
    // three, 66,7. For a typed text it is the share of pupils who typed it, so the wrong МОСКВА
    // also has 66,7 and, being more frequent, stands above the right ТОКИО.
    QCOMPARE(tableRows(csv),
             utf8Lines({"1;несколько верных;1. 2;2;1;66,7", "1;несколько верных;2. 3;2;1;66,7",
                        "1;несколько верных;3. 8;1;2;33,3", "1;несколько верных;4. 9;3;0;100,0",
                        "2;один верный;(журнал хранит только «верно» или «неверно», не "
                        "выбранный вариант);2;1;66,7",
                        "3;соединение;1. Франция — Париж;3;0;100,0",
                        "3;соединение;2. Италия — Рим;2;1;66,7",
                        "3;соединение;3. Испания — Мадрид;2;1;66,7",
                        "3;соединение;4. Германия — Берлин;1;2;33,3",
                        "4;ввод ответа;МОСКВА;0;2;66,7", "4;ввод ответа;ТОКИО;1;0;33,3"}));
}

// The command writes every file of the report, and --all-attempts counts every graded attempt.
void ReportTest::commandWritesEveryFile_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("counted");
    QTest::newRow("first attempts") << QStringList() << QStringLiteral("Попыток в расчёте;1");
    QTest::newRow("--all-attempts")
        << QStringList{QStringLiteral("--all-attempts")} << QStringLiteral("Попыток в расчёте;2");
}

void ReportTest::commandWritesEveryFile() {
    QFETCH(QStringList, options);
    QFETCH(QString, counted);
    Logs logs;
    // The lines added after the example's grade make a repeat by the same pupil. There are two
    // graded attempts then, of which the default counts one and --all-attempts both.
    const QString log = logs.write(QStringLiteral("PROFILE.pro"),
                                   cp1251Text(exampleLog() + single(1, true) + grade(5)));
    const QDir out(logs.dir.filePath(QStringLiteral("report")));
    QProcess report;
    report.start(QStringLiteral(REPORT_PATH),
                 QStringList{log, QStringLiteral("--out"), out.path()} + options);
    QVERIFY(report.waitForFinished(30000));
    QCOMPARE(report.exitCode(), 0);
    const QStringList files = utf8Lines({"attempts.csv", "questions.csv", "answers.csv",
                                         "summary.csv", "pupils.csv", "chart.png", "report.html"});
    // The command lists the written files in one line and in this order, so a file left out or
    // added changes the text.
    QVERIFY(QString::fromUtf8(report.readAllStandardOutput())
                .contains(QStringLiteral(": ") + files.join(QStringLiteral(", ")) +
                          QStringLiteral("\n")));
    // An empty file would pass a test for existence, so the size is asked for.
    for (const QString& f : files)
        QVERIFY2(QFileInfo(out.filePath(f)).size() > 0, qPrintable(f));
    QFile summary(out.filePath(QStringLiteral("summary.csv")));
    QVERIFY(summary.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(summary.readAll()).contains(counted + QStringLiteral("\r\n")));
}

// The versions of the test the split is given: the example test, the example with a fifth
// question of one answer, and a test of three one-answer questions.
std::vector<TestVersion> versions() {
    // The order is part of what the tests rely on: index 0 has four questions, 1 has five and 2
    // has three, and the remark about an attempt that fits none lists them as 4, 5, 3.
    QStringList five = kExampleTest;
    // EXIT ends a question file, so it is taken off, the fifth question is added, and a new EXIT
    // closes the file again.
    five.removeLast(); // EXIT
    five += utf8Lines({"STYLE 2", "#", "QWST:", "Сколько дней в неделе?", "END.", "GOTHIC:", "+",
                       "7", "-", "5", "-", "6", "-", "8", "END.", "EXIT"});
    QStringList three;
    // Here question 1 has style 2, while the two other versions begin with style 1; that alone
    // keeps their attempts apart.
    for (int q = 1; q <= 3; ++q)
        three += utf8Lines({"STYLE 2", "#", "QWST:"}) +
                 QStringList{QStringLiteral("Три %1").arg(q)} +
                 utf8Lines({"END.", "GOTHIC:", "+", "да", "-", "нет", "-", "не знаю", "-",
                            "может быть", "END."});
    three << QStringLiteral("EXIT");
    std::vector<TestVersion> out;
    for (const QStringList& lines : {kExampleTest, five, three}) {
        // The check is made from the same bytes that are stored, so the version written to disk by
        // commandSplitsByTest is the one judged here.
        const QByteArray bytes = cp1251Text(lines);
        out.push_back({QString(), bytes, checkQuestionBytes(bytes)});
    }
    return out;
}

// Each attempt goes to the part of the test it fits: its computer's copy first, then the first
// version that fits; what fits none is a part of its own and a remark.
void ReportTest::splitByTest_data() {
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("preferred");     // the version of the log's computer; −1: none
    QTest::addColumn<QStringList>("parts"); // "test:questions:pupils"
    QTest::addColumn<QStringList>("problems");
    // Full marks on the example test, 16 points in 14 lines, without a name or a grade so that the
    // rows can add their own.
    const QStringList onFour = options(1, 1, "++++") + single(2, true) + options(3, 3, "++++") +
                               typed(4, QStringLiteral("ТОКИО"), QStringLiteral("ТОКИО"));
    // Parts come in the order of the versions, not of the attempts, and the version with five
    // questions gets none and makes no part. Within a part the attempts keep their order.
    QTest::newRow("each attempt on its own test")
        << name(QStringLiteral("Ан")) + onFour + grade(5) + name(QStringLiteral("Бо")) +
               answered(1, 3) + grade(5) + name(QStringLiteral("Ви")) + onFour + grade(5)
        << -1 << utf8Lines({"файл:4:Ан Ви", "файл:3:Бо"}) << QStringList();
    // 12 points: grade 4 of 16 points, grade 3 of 20.
    QTest::newRow("the grade tells two versions apart")
        << name(QStringLiteral("Ан")) + onFour.mid(0, 12) + grade(3) << -1
        << utf8Lines({"файл:5:Ан"}) << QStringList();
    // An attempt cut short after question 1 fits the versions of four and of five questions alike.
    // The copy on the pupil's computer decides for the second.
    QTest::newRow("the computer's copy first") << name(QStringLiteral("Ан")) + options(1, 1, "++++")
                                               << 1 << utf8Lines({"файл:5:Ан"}) << QStringList();
    // The same log with no copy known: the first version in the list that fits is taken.
    QTest::newRow("else the first that fits") << name(QStringLiteral("Ан")) + options(1, 1, "++++")
                                              << -1 << utf8Lines({"файл:4:Ан"}) << QStringList();
    // The copy is only a preference. Its question 1 has another style than the log, so the attempt
    // moves on to the version it does fit.
    QTest::newRow("a copy the attempt does not fit")
        << name(QStringLiteral("Ан")) + answered(1, 3) + grade(5) << 0 << utf8Lines({"файл:3:Ан"})
        << QStringList();
    // Question 6 is beyond all three versions. Ан gets a part that goes by the log and so has six
    // questions, and it comes after the part that has a file.
    QTest::newRow("a question number no version has")
        << name(QStringLiteral("Ан")) + answered(1, 3) + single(6, true) + grade(5) +
               name(QStringLiteral("Бо")) + answered(1, 3) + grade(5)
        << -1 << utf8Lines({"файл:3:Бо", "нет:6:Ан"})
        << QStringList{QStringLiteral("log:2: попытка не подходит ни к одной известной версии "
                                      "теста (вопросов: 4, 5, 3): номера, типы вопросов или "
                                      "оценка не сходятся; она показана отдельно, по журналу, "
                                      "без файла вопросов")};
    // Number 1 exists everywhere but with style 1 or 2, never 3, so the style alone is enough to
    // fit no version.
    QTest::newRow("a style no version has at that number")
        << name(QStringLiteral("Ан")) + options(1, 3, "++++") + grade(5) << -1
        << utf8Lines({"нет:1:Ан"})
        << QStringList{QStringLiteral("log:2: попытка не подходит ни к одной известной версии "
                                      "теста (вопросов: 4, 5, 3): номера, типы вопросов или "
                                      "оценка не сходятся; она показана отдельно, по журналу, "
                                      "без файла вопросов")};
}

void ReportTest::splitByTest() {
    QFETCH(QStringList, log);
    QFETCH(int, preferred);
    QFETCH(QStringList, parts);
    QFETCH(QStringList, problems);
    Logs logs;
    std::map<QString, size_t> copies;
    // The key is the source name under which the log was read, the value an index into versions().
    // With no entry the log has no preferred version.
    if (preferred >= 0)
        copies[QStringLiteral("log")] = static_cast<size_t>(preferred);
    // The leading colons call the function under test; without them the name would mean this slot.
    const std::vector<ReportPart> split =
        ::splitByTest(logs.read({{QStringLiteral("log"), cp1251Text(log)}}), versions(), copies);
    QStringList got;
    for (const ReportPart& part : split) {
        QStringList pupils;
        for (const Attempt& a : part.report.logs().attempts)
            pupils << a.pupil;
        // Gives the part's kind, its number of questions and its pupils, which is enough to see
        // where each attempt went.
        got << QStringLiteral("%1:%2:%3")
                   .arg(part.test == ReportPart::Test::File       ? QStringLiteral("файл")
                        : part.test == ReportPart::Test::FitsNone ? QStringLiteral("нет")
                                                                  : QStringLiteral("журнал"))
                   .arg(part.report.questionCount())
                   .arg(pupils.join(QLatin1Char(' ')));
    }
    QCOMPARE(got, parts);
    // The remarks come as one text with line feeds. Skipping empty parts turns a text without
    // remarks into an empty list, as the rows expect.
    QCOMPARE(problemsText(split).split(QLatin1Char('\n'), Qt::SkipEmptyParts), problems);
}

// The texts of an SVG picture, in the order they are drawn.
QStringList svgTexts(const QByteArray& svg) {
    QStringList texts;
    // Takes text elements without nested ones. Static, so the pattern is compiled once for the
    // several calls.
    static const QRegularExpression text(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    // The order of the texts matters to the caller, which looks for a question's figures right
    // behind its label.
    for (auto it = text.globalMatch(QString::fromUtf8(svg)); it.hasNext();)
        texts << it.next().captured(1).simplified();
    return texts;
}

// The questions table, the chart and the page count a question's answers over the same
// attempts: each row gives, per question, "number|counted|answered|right|share|average|
// facility" as questions.csv holds them.
void ReportTest::figuresOnOneBase_data() {
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("all"); // every graded attempt, else each pupil's first
    QTest::addColumn<QStringList>("rows");
    // Both pupils right at the first go, both wrong at the second.
    const QStringList twice = name(QStringLiteral("Ан")) + single(1, true) + grade(5) +
                              name(QStringLiteral("Бо")) + single(1, true) + grade(5) +
                              name(QStringLiteral("Ан")) + single(1, false) + grade(2) +
                              name(QStringLiteral("Бо")) + single(1, false) + grade(2);
    // Counts the two first attempts, both right: a mean of 4,0, all of the points.
    QTest::newRow("second attempts, first counted")
        << twice << false << utf8Lines({"1|2|2|2|100|4,0|100,0"});
    // Counts four attempts, two right and two wrong: 50 % right and a mean of 8/4 = 2,0.
    QTest::newRow("second attempts, all counted")
        << twice << true << utf8Lines({"1|4|4|2|50|2,0|50,0"});
    // Бо's time ran out after question 1, Ви's attempt was cut short: Бо is counted without
    // an answer to question 2, Ви not at all.
    const QStringList unfinished = name(QStringLiteral("Ан")) + answered(1, 2) + grade(5) +
                                   name(QStringLiteral("Бо")) + single(1, false) + grade(2) +
                                   name(QStringLiteral("Ви")) + answered(1, 2);
    // For question 2 two attempts are counted and one answer exists. The missing answer weighs as
    // 0 points, so the mean is 4/2 = 2,0 and the share 1 of 2.
    QTest::newRow("a question not reached")
        << unfinished << false << utf8Lines({"1|2|2|1|50|2,0|50,0", "2|2|1|1|50|2,0|50,0"});
    // The only attempt has no grade. The counts are zeros and the share of points stays empty, as
    // there is nothing to divide by.
    QTest::newRow("nothing counted") << name(QStringLiteral("Ан")) + answered(1, 2) << true
                                     << utf8Lines({"1|0|0|0|0|0,0|", "2|0|0|0|0|0,0|"});
}

void ReportTest::figuresOnOneBase() {
    QFETCH(QStringList, log);
    QFETCH(bool, all);
    QFETCH(QStringList, rows);
    Logs logs;
    const ClassReport report(logs.read({{QStringLiteral("log"), cp1251Text(log)}}), nullptr);
    // The same choice goes to the analysis and to the chart, and as a flag to the page, so a
    // difference found below comes from the figures and not from the question asked.
    const CountedAttempts which = all ? CountedAttempts::All : CountedAttempts::FirstOfEachPupil;
    const ItemAnalysis analysis(report, which);
    QStringList got;
    for (const QString& row : tableRows(report.questionsCsv(analysis))) {
        const QStringList f = row.split(QLatin1Char(';'));
        got << QStringList{f[0], f[3], f[4], f[5], f[6], f[7], f[8]}.join(QLatin1Char('|'));
    }
    // Brings the table, which is not sorted by number, into the order of the expected rows.
    got.sort();
    QCOMPARE(got, rows);

    const QString out = logs.dir.filePath(QStringLiteral("report"));
    // The braces fill the options of the report; their first field asks for all graded attempts.
    QVERIFY(writeReportFiles(report, out, {all}).ok);
    QFile file(QDir(out).filePath(QStringLiteral("report.html")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    const QStringList chart = svgTexts(reportChartSvg(report, which));
    // The chart says what it counts, as the page does above the table.
    QVERIFY2(chart.contains(countedText(which)), qPrintable(chart.join(QLatin1Char('|'))));
    QVERIFY(page.contains(countedText(which).toHtmlEscaped()));
    for (const QString& row : rows) {
        const QStringList f = row.split(QLatin1Char('|'));
        // The wording expected in both chart and page, for example "50 % (1 из 2)". Right answers
        // are set against the counted attempts and not the given answers, and with nothing counted
        // a sentence takes the place of the figures.
        const QString right = f[2] == QStringLiteral("0") && f[1] == QStringLiteral("0")
                                  ? QStringLiteral("нет попыток в расчёте")
                                  : QStringLiteral("%1 % (%2 из %3)").arg(f[4], f[3], f[1]);
        // The chart's text beside the question's label.
        const qsizetype label = chart.indexOf(QStringLiteral("В") + f[0]);
        // QStringList::value gives an empty string past the end, so a label that comes last fails
        // the comparison and does not read outside the list.
        QVERIFY2(label >= 0 && chart.value(label + 1) == right,
                 qPrintable(chart.join(QLatin1Char('|'))));
        // The page's row of the question: its answers and its right ones.
        const QRegularExpression pageRow(
            QStringLiteral("<tr[^>]*><td class=\"n\">%1</td><td>[^<]*</td><td>[^<]*</td>"
                           "<td class=\"n\">%2</td><td class=\"right\">%3</td>")
                .arg(f[0], f[2], QRegularExpression::escape(right)));
        // The pattern leaves the style and the question's text open and fixes the number, the
        // answers and the right ones in one row. The expected text is escaped because its brackets
        // would otherwise form a group.
        QVERIFY2(page.contains(pageRow), qPrintable(row));
        // The share of points is the mean points over the same attempts.
        if (!f[6].isEmpty())
            QCOMPARE(QString(f[6]).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(),
                     QString(f[5]).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() * 25);
    }
}

// A class of one pupil on the example test, with `raw` put where `kind` says: the pupil's name,
// the answer typed, the log's file name, the first question's text, an option's caption, or a
// line of the log the report cannot read. Its report is written into `out`.
bool reportWith(const QString& kind, const QString& raw, const QString& out) {
    // Starts from a complete, ordinary attempt and changes one thing, so that a strange text in a
    // table or on the page can come from one place only.
    QStringList test = kExampleTest;
    QString pupil = QStringLiteral("Ан");
    QString reply = QStringLiteral("МОСКВА");
    QString logName = QStringLiteral("5А.pro");
    QStringList unread;
    // A kind that matches no branch leaves everything as it was.
    if (kind == QStringLiteral("pupil"))
        pupil = raw;
    else if (kind == QStringLiteral("typed answer"))
        reply = raw;
    else if (kind == QStringLiteral("log name"))
        logName = raw;
    else if (kind == QStringLiteral("question text"))
        test[3] = raw;
    else if (kind == QStringLiteral("option"))
        test[7] = raw;
    else if (kind == QStringLiteral("log line"))
        unread << raw;
    // Full marks on questions 2 and 3, 2 points on question 1 and a wrong reply make 2 + 4 + 4 =
    // 10, and the grade is computed from that so it matches the points. The unread line stands
    // between two complete checks and so spoils neither.
    const QStringList log = name(pupil) + options(1, 1, "+-+-") + single(2, true) +
                            options(3, 3, "++++") + unread +
                            typed(4, QStringLiteral("ТОКИО"), reply) + grade(gradeFor(10, 4));
    Logs logs;
    const FileCheck check = checkQuestionBytes(cp1251Text(test));
    const ClassReport report(logs.read({{logName, cp1251Text(log)}}), &check);
    // The report holds its data in memory, so the temporary logs may go when the function ends;
    // the files written are in the caller's folder.
    return writeReportFiles(report, out).ok;
}

QString fileText(const QString& path) {
    QFile f(path);
    // An unreadable file gives an empty text, in which the searches of the callers find nothing
    // and fail.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Typed blanks at the start or the end are shown, so that the teacher sees why "␣БАЙКАЛ" was
// not taken.
void ReportTest::typedBlanksShown_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a leading blank") << QStringLiteral(" ТОКИО") << QStringLiteral("␣ТОКИО");
    QTest::newRow("a trailing blank") << QStringLiteral("ТОКИО ") << QStringLiteral("ТОКИО␣");
    QTest::newRow("blanks at both ends and inside")
        << QStringLiteral("  НЕ ЗНАЮ ") << QStringLiteral("␣␣НЕ ЗНАЮ␣");
    // An answer made of blanks alone would look like an empty cell; each blank gets its own mark.
    QTest::newRow("blanks only") << QStringLiteral("  ") << QStringLiteral("␣␣");
    // A text without outer blanks stays as typed, and the legend is on the page all the same.
    QTest::newRow("no blank") << QStringLiteral("КИОТО") << QStringLiteral("КИОТО");
}

void ReportTest::typedBlanksShown() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    QVERIFY(reportWith(QStringLiteral("typed answer"), typed, dir.path()));
    const QString answers = fileText(dir.filePath(QStringLiteral("answers.csv")));
    // Behind the text stand no right and one wrong answer, so the blanks are shown for display and
    // not trimmed away to make the answer match.
    QVERIFY2(
        answers.contains(QStringLiteral("\r\n4;ввод ответа;") + shown + QStringLiteral(";0;1;")),
        qPrintable(answers));
    // The same form has to appear in the page's own table cell, which is built apart from the
    // table file.
    const QString page = fileText(dir.filePath(QStringLiteral("report.html")));
    QVERIFY(page.contains(QStringLiteral("<td>") + shown + QStringLiteral("</td>")));
    // The page's legend says what the mark means.
    QVERIFY(page.contains(QStringLiteral("Знак ␣ — пробел в начале или в конце введённого "
                                         "ответа")));
}

// Every kind of text that reaches the page or a table stays text there: escaped in the page, and
// kept from being taken for a formula in a table.
void ReportTest::textsStayText_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    // No "/": the text is a file name in one row.
    const QString tag = QStringLiteral("<i>Ж&amp;<b>");
    // The text already holds an entity on purpose: its ampersand has to be escaped again, or the
    // browser would show & where the pupil typed &amp;.
    const QString escaped = tag.toHtmlEscaped();
    // Six places from which a foreign text can reach the page, each tried alone.
    for (const char* kind :
         {"pupil", "typed answer", "log name", "question text", "option", "log line"})
        QTest::addRow("%s in report.html", kind)
            << QString::fromLatin1(kind) << tag << QStringLiteral("report.html") << escaped;
    // Pairs a kind of text with a table that shows it; pupils stand in two of them.
    const struct {
        const char* kind;
        const char* file;
    } tables[] = {{"pupil", "attempts.csv"},
                  {"pupil", "pupils.csv"},
                  {"log name", "attempts.csv"},
                  {"typed answer", "answers.csv"},
                  {"question text", "questions.csv"}};
    // Five pairs with four starting characters give 20 rows. Spreadsheets take a cell with such a
    // start for a formula, and the apostrophe in front is expected to prevent that.
    for (const auto& t : tables)
        for (const char* start : {"=", "+", "-", "@"})
            QTest::addRow("%s starting with %s in %s", t.kind, start, t.file)
                << QString::fromLatin1(t.kind) << QString::fromLatin1(start) + QStringLiteral("Ж1")
                << QString::fromLatin1(t.file)
                << QStringLiteral(";'") + QString::fromLatin1(start) + QStringLiteral("Ж1");
}

void ReportTest::textsStayText() {
    QFETCH(QString, kind);
    QFETCH(QString, raw);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(reportWith(kind, raw, dir.path()));
    QString text = fileText(dir.filePath(file));
    // A table's first field stands after its row's start.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r\n;"));
    // After the replacement above a field is preceded by a semicolon wherever it stands in its
    // row, so one search serves the first column too.
    QVERIFY2(text.contains(expected), qPrintable(text));
    // The raw form must be absent as well: a text written correctly in one place and unchanged in
    // another would pass the first check.
    if (file == QStringLiteral("report.html"))
        QVERIFY(!text.contains(raw));
    else
        QVERIFY(!text.contains(QLatin1Char(';') + raw));
}

// A check in another style than the question's (a log of another test) is left out of what the
// pupils answered.
void ReportTest::answerOfAnotherStyleNotCounted() {
    Logs logs;
    const FileCheck test = checkQuestionBytes(cp1251Text(kExampleTest));
    // Question 1 of the example has style 1. Ан's check has style 2 and Ви's style 4, so Бо's is
    // the only one left.
    const ClassReport report(
        logs.read(
            {{QStringLiteral("log"),
              cp1251Text(name(QStringLiteral("Ан")) + single(1, true) + grade(5) +
                         name(QStringLiteral("Бо")) + options(1, 1, "+--+") + grade(2) +
                         name(QStringLiteral("Ви")) +
                         typed(1, QStringLiteral("ТОКИО"), QStringLiteral("ТОКИО")) + grade(5))}}),
        &test);
    const ItemAnalysis analysis(report, CountedAttempts::FirstOfEachPupil);
    // The shares are 100,0 or 0,0, which shows that they are taken over Бо's answer alone and not
    // over the three counted attempts.
    QCOMPARE(tableRows(analysis.answersCsv()),
             utf8Lines({"1;несколько верных;1. 2;1;0;100,0", "1;несколько верных;2. 3;0;1;0,0",
                        "1;несколько верных;3. 8;0;1;0,0", "1;несколько верных;4. 9;1;0;100,0"}));
}

// profile-report with versions of the test (--questions more than once) reports the attempts
// on each apart, and the attempts that fit none apart with a remark.
void ReportTest::commandSplitsByTest_data() {
    QTest::addColumn<QList<int>>("given"); // of versions(): 0 the example, 2 three questions
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("files"); // of the second and third parts
    // The example's attempt has four questions and Бо's three, so each finds its file: two parts,
    // no remark, status 0. Files of the second part carry -2 in their names.
    QTest::newRow("both tests given")
        << QList<int>{0, 2} << 0
        << QStringLiteral("Часть 1: Вопросов: 4, попыток: 1\nЧасть 2: Вопросов: 3, попыток: 1\n")
        << utf8Lines({"attempts-2.csv", "questions-2.csv", "answers-2.csv", "summary-2.csv",
                      "pupils-2.csv", "chart-2.png"});
    // Without the example's file its attempt fits nothing. It becomes the second part, goes by the
    // log, and leaves status 1 and a problems.txt.
    QTest::newRow("one of them given")
        << QList<int>{2} << 1
        << QStringLiteral("Часть 1: Вопросов: 3, попыток: 1\nЧасть 2: Вопросов: 4 (по журналам: "
                          "попытки не подходят ни к одному файлу вопросов), попыток: 1\n")
        << utf8Lines({"attempts-2.csv", "questions-2.csv", "answers-2.csv", "summary-2.csv",
                      "pupils-2.csv", "chart-2.png", "problems.txt"});
    // With no file there is nothing to split by: one report on both attempts, its question count
    // taken from the logs, and no numbered files.
    QTest::newRow("none given") << QList<int>{} << 0
                                << QStringLiteral(
                                       "Вопросов: 4 (по журналам; точнее — с --questions)\n")
                                << QStringList();
}

void ReportTest::commandSplitsByTest() {
    QFETCH(QList<int>, given);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(QStringList, files);
    Logs logs;
    // One computer's log on which two tests were taken one after the other.
    const QString log = logs.write(
        QStringLiteral("PROFILE.pro"),
        cp1251Text(exampleLog() + name(QStringLiteral("Бо")) + answered(1, 3) + grade(5)));
    const QString out = logs.dir.filePath(QStringLiteral("report"));
    QStringList args{log, QStringLiteral("--out"), out};
    const std::vector<TestVersion> known = versions();
    // The known versions are written out as files under names with their index, and each is given
    // with its own --questions.
    for (int v : given) {
        const QString path =
            logs.write(QStringLiteral("test%1.tvx").arg(v), known[static_cast<size_t>(v)].bytes);
        args << QStringLiteral("--questions") << path;
    }
    QProcess report;
    report.start(QStringLiteral(REPORT_PATH), args);
    QVERIFY(report.waitForFinished(30000));
    const QString stdOut = QString::fromUtf8(report.readAllStandardOutput());
    QCOMPARE(report.exitCode(), status);
    QVERIFY2(stdOut.contains(said), qPrintable(stdOut));
    // Takes the files that belong to each report off the list, so what remains is exactly the
    // extra ones. An unexpected file fails the test just like a missing one, and the page is not
    // numbered, as it holds the parts together.
    QStringList extra = QDir(out).entryList(QDir::Files);
    for (const QString& f : utf8Lines({"attempts.csv", "questions.csv", "answers.csv",
                                       "summary.csv", "pupils.csv", "chart.png", "report.html"}))
        QVERIFY2(extra.removeOne(f), qPrintable(f));
    // Neither order matters here, so both lists are sorted before the comparison.
    extra.sort();
    files.sort();
    QCOMPARE(extra, files);
}

// A side file's attempt goes to the log's attempt whose name line starts at its offset, with
// the same name; a restart's to the attempt after it in turn.
void ReportTest::choicesTiedToTheirAttempts_data() {
    QTest::addColumn<QByteArray>("side");
    QTest::addColumn<QStringList>("expected"); // per attempt: the items of its question 1
    // Ан at offset 0 takes an attempt and a restart; Бо's name line follows.
    const QStringList first = name(QStringLiteral("Ан")) + single(1, true) + grade(5);
    // A second attempt without a name line of its own, which therefore has no offset either.
    const QStringList restart = single(1, false) + grade(2);
    // Offsets count bytes of the log as it is on disk, with the CR LF of each line, so the length
    // is taken from the encoded text and not from the characters.
    const long long second = cp1251Text(first + restart).size();
    const Bytes an = cp1251::fromUtf8("Ан");
    const Bytes bo = cp1251::fromUtf8("Бо");
    // A choice in question 1, style 2, the question and style that the check looks up.
    const auto one = [](const char* caption) { return chose(1, 2, {caption}); };
    const QStringList none{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
    // Бо's entry stands first in the side file although his log lines come last: the offset
    // decides, not the order.
    QTest::newRow("each pupil by offset")
        << sideFile(
               {choices::attemptLine(second, bo), one("b"), choices::attemptLine(0, an), one("a")})
        << QStringList{QStringLiteral("a"), QStringLiteral("-"), QStringLiteral("b")};
    // Both entries give offset 0, the only name line Ан has. The first goes to the attempt behind
    // it, the second to the repeat.
    QTest::newRow("a restart by its turn")
        << sideFile(
               {choices::attemptLine(0, an), one("a"), choices::attemptLine(0, an), one("again")})
        << QStringList{QStringLiteral("a"), QStringLiteral("again"), QStringLiteral("-")};
    // The offset is that of Бо's name line, but the entry says Ан, so it is dropped and not given
    // to Бо.
    QTest::newRow("another name at the offset")
        << sideFile({choices::attemptLine(second, an), one("b")}) << none;
    // Names are compared whole: Б must not pass for Бо.
    QTest::newRow("a name that only starts the logged one")
        << sideFile({choices::attemptLine(second, cp1251::fromUtf8("Б")), one("b")}) << none;
    // Two bytes earlier is the line end before Бо's name, and a search forward to the next line
    // would wrongly find him.
    QTest::newRow("an offset inside a line")
        << sideFile({choices::attemptLine(second - 2, bo), one("b")}) << none;
    // An offset of a megabyte lies far outside this short log and has to be refused before
    // anything is read there.
    QTest::newRow("an offset past the log")
        << sideFile({choices::attemptLine(1 << 20, bo), one("b")}) << none;
    // The entry is tied although it holds no answers. "()" means a known attempt without a choice,
    // "-" an attempt with no entry at all.
    QTest::newRow("an attempt with nothing given")
        << sideFile({choices::attemptLine(0, an)})
        << QStringList{QStringLiteral("()"), QStringLiteral("-"), QStringLiteral("-")};
}

void ReportTest::choicesTiedToTheirAttempts() {
    QFETCH(QByteArray, side);
    QFETCH(QStringList, expected);
    Logs logs;
    // Has to hold the same lines as first and restart in the data slot followed by Бо, or the
    // offset worked out there points elsewhere.
    const QStringList lines = name(QStringLiteral("Ан")) + single(1, true) + grade(5) +
                              single(1, false) + grade(2) + name(QStringLiteral("Бо")) +
                              single(1, true) + grade(5);
    const QString log = logs.write(QStringLiteral("PROFILE.pro"), cp1251Text(lines));
    const QString sidePath = logs.write(QLatin1String(choices::kFileName), side);
    ClassLogs read;
    // Both reads use the source name "pc", which links the side file to the attempts of this log.
    // The second must succeed in each row, even where it ties nothing.
    QVERIFY(readResultsLog(log, QStringLiteral("pc"), read));
    QVERIFY(readChoiceFile(log, sidePath, QStringLiteral("pc"), read));
    QStringList got;
    for (const Attempt& a : read.attempts) {
        if (!a.chosen) {
            got << QStringLiteral("-");
            continue;
        }
        // Asks by number and style together, so a choice stored for another style would not be
        // found.
        const choices::Given* g = a.chosenFor(1, 2);
        got << (g == nullptr ? QStringLiteral("()") : cp1251::decode(g->items.at(0)));
    }
    QCOMPARE(got, expected);
}

// The class of three with their side files: every choice counted, in answers.csv beside the
// log's rows and in the page's table of each question.
void ReportTest::choicesCounted_data() {
    QTest::addColumn<bool>("allAttempts");
    QTest::newRow("first attempts") << false;
    QTest::newRow("all attempts") << true;
}

void ReportTest::choicesCounted() {
    // Each pupil has one attempt, so both rows must give the same tables; a difference would mean
    // that the option changes more than which attempts count.
    QFETCH(bool, allAttempts);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("report"));
    const std::vector<ReportPart> parts = classReport(dir, kClassOfThree, true);
    QCOMPARE(parts.size(), size_t(1));
    QVERIFY(writeReportFiles(parts, out, {allAttempts}).ok);
    const QByteArray csv = fileBytes(QDir(out).filePath(QStringLiteral("answers.csv")));
    // The last column exists because choices are known; without a side file the header ends with
    // the share.
    QCOMPARE(QString::fromUtf8(csv.mid(3)).section(QStringLiteral("\r\n"), 0, 0),
             QStringLiteral("Вопрос;Тип;Вариант;Верно;Неверно;Доля, %;Выбрали"));
    // Rows from the log leave the last column empty, rows from the choices fill it. A choice
    // counts as right or wrong by itself: box 2 was ticked by three, box 3, a wrong one, by Бо
    // alone, 33,3. Ви's doubled pair counts once, so Франция → Париж has 2, from Ан and Ви.
    QCOMPARE(tableRows(csv),
             utf8Lines({"1;несколько верных;1. 2;3;0;100,0;",
                        "1;несколько верных;2. 3;2;1;66,7;",
                        "1;несколько верных;3. 8;2;1;66,7;",
                        "1;несколько верных;4. 9;3;0;100,0;",
                        "1;несколько верных;отмечен: 2;3;0;100,0;3",
                        "1;несколько верных;отмечен: 8;2;0;66,7;2",
                        "1;несколько верных;отмечен: 3;0;1;33,3;1",
                        "2;один верный;(журнал хранит только «верно» или «неверно», не "
                        "выбранный вариант);2;1;66,7;",
                        "2;один верный;выбран: Москва;2;0;66,7;2",
                        "2;один верный;выбран: Казань;0;1;33,3;1",
                        "3;соединение;1. Франция — Париж;2;1;66,7;",
                        "3;соединение;2. Италия — Рим;1;2;33,3;",
                        "3;соединение;3. Испания — Мадрид;1;2;33,3;",
                        "3;соединение;4. Германия — Берлин;1;2;33,3;",
                        "3;соединение;соединено: Франция → Париж;2;0;66,7;2",
                        "3;соединение;соединено: Италия → Рим;1;0;33,3;1",
                        "3;соединение;соединено: Испания → Мадрид;1;0;33,3;1",
                        "3;соединение;соединено: Германия → Берлин;1;0;33,3;1",
                        "3;соединение;соединено: Франция → Рим;0;1;33,3;1",
                        "3;соединение;соединено: Италия → Париж;0;1;33,3;1",
                        "4;ввод ответа;ТОКИО;2;0;66,7;",
                        "4;ввод ответа;Токио;0;1;33,3;",
                        "4;ввод ответа;введено: ТОКИО;2;0;66,7;2",
                        "4;ввод ответа;введено: Токио;0;1;33,3;1"}));
    const QString page =
        QString::fromUtf8(fileBytes(QDir(out).filePath(QStringLiteral("report.html"))));
    QVERIFY(page.contains(QStringLiteral("<section id=\"choices\"><h2>Что выбирали ученики</h2>")));
    // The one-answer question's table: the wrong city one pupil chose, under the right one.
    const qsizetype table = page.indexOf(QStringLiteral("<h3>Вопрос 2 (один верный): Какой город"));
    QVERIFY(table > 0);
    // Cuts out the part from this question's heading to the end of its table, so that the searches
    // below cannot find a text that belongs to another question.
    const QString rows = page.mid(table, page.indexOf(QStringLiteral("</table>"), table) - table);
    QVERIFY(rows.contains(QStringLiteral("Выбор известен у попыток: 3.")));
    const qsizetype moscow =
        rows.indexOf(QStringLiteral("<td>Москва</td><td>да</td><td class=\"n\">2</td>"));
    const qsizetype kazan =
        rows.indexOf(QStringLiteral("<td>Казань</td><td>нет</td><td class=\"n\">1</td>"));
    // Both rows must exist and the right city must stand above the wrong one; a position of -1
    // would mean that a row is missing.
    QVERIFY2(moscow > 0 && kazan > moscow, qPrintable(rows));
    QVERIFY(rows.contains(QStringLiteral("33,3</span>")));
    // One heading for each of the four questions: none is left out and none appears twice.
    QCOMPARE(page.count(QStringLiteral("<h3>Вопрос ")), 4);
}

// Where no side file ties to an attempt, every file of the report is as without one.
void ReportTest::sideFileThatTiesNothingChangesNothing_data() {
    QTest::addColumn<QByteArray>("side"); // "-" for no side file
    // A single minus sign stands for no file, which an empty byte array could not do, as that is
    // the row of an empty file.
    QTest::newRow("no side file") << QByteArray("-");
    QTest::newRow("an empty side file") << QByteArray();
    QTest::newRow("only its header") << sideFile({});
    // The offset is right, but the name is not the one in the log.
    QTest::newRow("another pupil's")
        << sideFile({choices::attemptLine(0, cp1251::fromUtf8("Ян")), chose(2, 2, {"Омск"})});
    // Byte 3 lies inside Ан's name line, so the right name does not help.
    QTest::newRow("an offset that is no name line")
        << sideFile({choices::attemptLine(3, cp1251::fromUtf8("Ан")), chose(2, 2, {"Омск"})});
    // Offset and name would tie this entry; only the header differs. A side file in an unknown
    // version is left aside whole, yet reading it still reports success.
    QTest::newRow("of another version")
        << QByteArray("QWST-CHOICES 9\r\n") +
               QByteArray::fromStdString(choices::attemptLine(0, cp1251::fromUtf8("Ан")) + "\r\n" +
                                         chose(2, 2, {"Омск"}) + "\r\n");
}

void ReportTest::sideFileThatTiesNothingChangesNothing() {
    QFETCH(QByteArray, side);
    QTemporaryDir plain;
    QTemporaryDir with;
    const std::vector<Pupil> one{kClassOfThree.front()};
    // The report without a side file, to which the other one is compared.
    const std::vector<ReportPart> before = classReport(plain, one, false);
    // Called to write the log into the second folder; its result is not needed, as the log is read
    // again below under the other source name.
    classReport(with, one, false);
    const QString folder = with.filePath(QStringLiteral("pc1"));
    const QString log = QDir(folder).filePath(QStringLiteral("PROFILE.pro"));
    const QString sidePath = QDir(folder).filePath(QLatin1String(choices::kFileName));
    // The plain report's source name, so that only the side file differs.
    const QString source = plain.filePath(QStringLiteral("pc1/PROFILE.pro"));
    ClassLogs logs;
    QVERIFY(readResultsLog(log, source, logs));
    // In the row without a side file neither the file is made nor its reader called, so that row
    // compares two plain reports.
    if (side != "-") {
        QFile f(sidePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(side);
        f.close();
        QVERIFY(readChoiceFile(log, sidePath, source, logs));
    }
    const FileCheck test = checkQuestionBytes(cp1251Text(kExampleTest));
    const std::vector<ReportPart> after =
        ::splitByTest(std::move(logs), {{QStringLiteral("QWST.TVX"), {}, test}});
    QVERIFY(writeReportFiles(before, plain.filePath(QStringLiteral("out"))).ok);
    QVERIFY(writeReportFiles(after, with.filePath(QStringLiteral("out"))).ok);
    // Compared byte for byte, so one additional column, heading or blank line would show.
    for (const char* file : {"answers.csv", "report.html", "questions.csv", "summary.csv"}) {
        const QString name = QStringLiteral("out/") + QString::fromLatin1(file);
        QCOMPARE(fileBytes(with.filePath(name)), fileBytes(plain.filePath(name)));
    }
    // As the report has always been: no column of choices, no section of them.
    QVERIFY(
        fileBytes(with.filePath(QStringLiteral("out/answers.csv")))
            .startsWith("\xEF\xBB\xBF" +
                        QStringLiteral("Вопрос;Тип;Вариант;Верно;Неверно;Доля, %\r\n").toUtf8()));
    // Looks for the bare word, which finds a section, a link to it or a style rule left on the
    // page.
    QVERIFY(!fileBytes(with.filePath(QStringLiteral("out/report.html"))).contains("choices"));
}

// The command takes the side file that stands beside a computer's log.
void ReportTest::commandCountsChoices() {
    QTemporaryDir dir;
    // Called for the folders pc1 to pc3 that it leaves behind; the parts it returns are not used.
    classReport(dir, kClassOfThree, true);
    // A log under another name is no computer's: the side file beside it is not taken.
    QVERIFY(QFile::copy(dir.filePath(QStringLiteral("pc2/PROFILE.pro")),
                        dir.filePath(QStringLiteral("pc2/copy.pro"))));
    const QString out = dir.filePath(QStringLiteral("report"));
    // Both runs write into the same folder, so the second replaces the files of the first and each
    // result has to be read before the next run. A QVERIFY that fails in here leaves only the
    // lambda.
    const auto run = [&](const QStringList& logs) {
        QProcess report;
        report.start(QStringLiteral(REPORT_PATH), logs + QStringList{QStringLiteral("--out"), out});
        QVERIFY(report.waitForFinished(60000));
        QCOMPARE(report.exitCode(), 0);
    };
    // The logs of Ан and Бо are named, the side files are not: the command has to find them beside
    // the logs. Бо alone chose Казань, one of two attempts, hence 50,0.
    run({dir.filePath(QStringLiteral("pc1/PROFILE.pro")),
         dir.filePath(QStringLiteral("pc2/PROFILE.pro"))});
    QStringList rows = tableRows(fileBytes(QDir(out).filePath(QStringLiteral("answers.csv"))));
    QVERIFY2(rows.contains(QStringLiteral("2;один верный;выбран: Казань;0;1;50,0;1")),
             qPrintable(rows.join(QLatin1Char('\n'))));
    QVERIFY(fileBytes(QDir(out).filePath(QStringLiteral("report.html")))
                .contains("<section id=\"choices\">"));
    // The same log as Бо's under another name, in the same folder as his side file, so the name of
    // the log is the only difference.
    run({dir.filePath(QStringLiteral("pc2/copy.pro"))});
    rows = tableRows(fileBytes(QDir(out).filePath(QStringLiteral("answers.csv"))));
    // The answers from the log are still in the table; what must be missing are the rows of
    // choices.
    QVERIFY2(!rows.join(QLatin1Char('\n')).contains(QStringLiteral("выбран:")),
             qPrintable(rows.join(QLatin1Char('\n'))));
}

// Gives the program its main function and the application object. The class with Q_OBJECT stands
// in this source file, so the code moc generates for it is included after it.
QTEST_MAIN(ReportTest)
#include "tst_report.moc"
