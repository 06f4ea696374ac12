#include "ChoiceLines.h"
#include "ClassModel.h"
#include "ClassReport.h"
#include "Cp1251.h"
#include "Examples.h"
#include "FileCheck.h"
#include "FileFailure.h"
#include "LabReport.h"
#include "LogLines.h"
#include "ReportFiles.h"
#include "Session.h"
#include "TestEnd.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>
#include <map>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString text(const Bytes& line) {
    return cp1251::decode(line);
}

Bytes bytesOf(const QByteArray& b) {
    return Bytes(b.constData(), static_cast<size_t>(b.size()));
}

// The lines one pupil's attempt at `test` leaves in the log, as the program writes them: every
// question the test shows answered, all right where `right` says so and all wrong elsewhere, and
// the grade its points give.
QStringList attemptOn(const QByteArray& test, const QString& pupil,
                      const std::function<bool(int)>& right) {
    const FileCheck check = checkQuestionBytes(test);
    QStringList lines{text(loglines::nameLine(cp1251::encode(pupil)))};
    int points = 0;
    for (const ShownQuestion& q : check.questions) {
        if (q.pastStall)
            continue;
        const bool r = right(q.number);
        points += r ? 4 : 0;
        lines << text(loglines::questionHeader(q.number, q.readStyle));
        if (q.readStyle == 1 || q.readStyle == 3) {
            for (int o = 1; o <= 4; ++o)
                lines << text(loglines::optionVerdict(o, r));
        } else if (q.readStyle == 2) {
            lines << text(loglines::singleVerdict(r));
        } else {
            const Bytes answer = bytesOf(q.answer.bytes);
            lines << text(loglines::rightAnswerLine(answer))
                  << text(loglines::typedAnswerLine(r ? answer
                                                      : cp1251::encode(QStringLiteral("НЕ ЗНАЮ"))))
                  << text(loglines::typedVerdict(r));
        }
    }
    lines << text(loglines::gradeLine(gradeFor(points, check.questionCount)));
    return lines;
}

// Pupil p knows question n, in a pattern that differs from pupil to pupil.
std::function<bool(int)> knows(int p) {
    return [p](int n) { return (n * 7 + p * 3) % 5 < 3; };
}

const QByteArray kSample = assetBytes("QWST.TVX");
const QByteArray kFour = cp1251Text(exampleTestLines());

// A lab folder: the class folder's test and a folder for each computer with its copy of the
// test and its log.
struct Lab {
    QTemporaryDir dir;

    static void write(const QString& path, const QByteArray& bytes, bool append = false) {
        QFile f(path);
        if (!f.open(append ? QIODevice::Append : QIODevice::WriteOnly) ||
            f.write(bytes) != bytes.size())
            qWarning("cannot write %s", qPrintable(path));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    void putTest(const QByteArray& test) const {
        write(path(QLatin1String(files::kQuestions)), test);
    }
    // The computer's start took `test` into its folder, and its pupil left `log`.
    void computer(const QString& name, const QByteArray& test, const QStringList& log) const {
        QDir(dir.path()).mkpath(name);
        write(path(name + QLatin1Char('/') + QLatin1String(files::kQuestions)), test);
        append(name, log);
    }
    void append(const QString& name, const QStringList& log) const {
        write(path(name + QLatin1Char('/') + QLatin1String(files::kResultsLog)), cp1251Text(log),
              true);
    }
    std::vector<std::pair<QString, QString>> logs() const {
        std::vector<std::pair<QString, QString>> out;
        QStringList names = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        names.sort();
        for (const QString& n : names) {
            const QString log = path(n + QLatin1Char('/') + QLatin1String(files::kResultsLog));
            if (QFileInfo::exists(log))
                out.emplace_back(n, log);
        }
        return out;
    }
    ReportWritten report(const QString& out, QStringList& skipped) const {
        return writeLabReport(logs(), dir.path(), out, skipped);
    }
};

// Every file of a folder with its bytes.
std::map<QString, QByteArray> contents(const QString& folder) {
    std::map<QString, QByteArray> out;
    for (QDirIterator it(folder, QDir::Files); it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out[it.fileName()] = f.readAll();
    }
    return out;
}

QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class LabReportTest : public QObject {
    Q_OBJECT
private slots:
    void newTestPutIn_data();
    void newTestPutIn();
    void lessonsOnSeveralTests();
    void note_data();
    void note();
    void command_data();
    void command();
    void linksNotFollowed_data();
    void linksNotFollowed();
    void copyThatCannotBeOpened();
    void choicesOfEachComputer_data();
    void choicesOfEachComputer();
};

// A lesson on the sample test; then the teacher puts the next lesson's test into the class
// folder (or takes the test away) before pressing "Отчёт…". The computers' copies still hold
// the test the pupils took: the report is the one made before the change, byte for byte.
void LabReportTest::newTestPutIn_data() {
    QTest::addColumn<QByteArray>("next"); // empty: the class folder's test removed
    QTest::newRow("a shorter test of other styles") << kFour;
    QTest::newRow("the test removed") << QByteArray();
    QTest::newRow("the same test again") << kSample;
}

void LabReportTest::newTestPutIn() {
    QFETCH(QByteArray, next);
    QVERIFY(!kSample.isEmpty());
    Lab lab;
    lab.putTest(kSample);
    for (int p = 1; p <= 3; ++p)
        lab.computer(QStringLiteral("pc%1").arg(p), kSample,
                     attemptOn(kSample, QStringLiteral("Ученик %1").arg(p), knows(p)));
    // The second pupil tried again.
    lab.append(QStringLiteral("pc2"), attemptOn(kSample, QStringLiteral("Ученик 2"), knows(5)));
    QStringList skipped;
    const QString before = lab.path(QStringLiteral("before"));
    const ReportWritten first = lab.report(before, skipped);
    QVERIFY2(first.ok, qPrintable(first.failure));
    QCOMPARE(skipped, QStringList());
    // The report of the lesson is sound: ten questions, forty points, nothing to remark.
    QCOMPARE(first.parts, 1);
    QCOMPARE(first.problems, 0);
    QVERIFY(fileText(before + QStringLiteral("/attempts.csv"))
                .contains(QStringLiteral("Ученик 1;pc1;2;;кнопкой «Вперед»;")));
    QVERIFY(fileText(before + QStringLiteral("/attempts.csv")).contains(QStringLiteral(";40;")));
    QVERIFY(fileText(before + QStringLiteral("/report.html"))
                .contains(QStringLiteral("вопросов 10, до 40 баллов")));

    if (next.isEmpty())
        QVERIFY(QFile::remove(lab.path(QLatin1String(files::kQuestions))));
    else
        lab.putTest(next);
    const QString after = lab.path(QStringLiteral("after"));
    const ReportWritten second = lab.report(after, skipped);
    QVERIFY2(second.ok, qPrintable(second.failure));
    QCOMPARE(skipped, QStringList());
    QCOMPARE(second.files, first.files);
    const auto was = contents(before);
    const auto is = contents(after);
    QCOMPARE(is.size(), was.size());
    for (const auto& [name, bytes] : was)
        QVERIFY2(is.count(name) > 0 && is.at(name) == bytes, qPrintable(name));
}

// pc1 took the sample, then (after the teacher put the next test in and the program started
// again) the four-question test; pc2 took the sample only; pc3's log holds an attempt that fits
// neither. Each test is reported apart, the one that fits none is said to fit none.
void LabReportTest::lessonsOnSeveralTests() {
    Lab lab;
    lab.putTest(kFour);
    lab.computer(QStringLiteral("pc1"), kFour,
                 attemptOn(kSample, QStringLiteral("Иванов"), knows(1)) +
                     attemptOn(kFour, QStringLiteral("Иванов"), knows(2)));
    lab.computer(QStringLiteral("pc2"), kSample,
                 attemptOn(kSample, QStringLiteral("Петров"), knows(3)));
    // Question 2 of style 1 with a grade the points do not give on either test.
    lab.computer(
        QStringLiteral("pc3"), kFour,
        attemptOn(kFour, QStringLiteral("Сидоров"), knows(4)).mid(0, 6) +
            utf8Lines({"  Вопрос №2   Тип:1", "     1: ответил верно", "     2: ответил верно",
                       "     3: ответил верно", "     4: ответил верно", " Оценка: 2"}));
    QStringList skipped;
    const QString out = lab.path(QStringLiteral("report"));
    const ReportWritten written = lab.report(out, skipped);
    QVERIFY2(written.ok, qPrintable(written.failure));
    QCOMPARE(written.parts, 3);
    QVERIFY(written.unknownTest);
    QCOMPARE(written.problems, 1);
    // Each part's tables are its own: the sample's with ten question columns and 40 points,
    // the four-question test's with four and 16.
    const QString sample = fileText(out + QStringLiteral("/attempts.csv"));
    const QString four = fileText(out + QStringLiteral("/attempts-2.csv"));
    const QString none = fileText(out + QStringLiteral("/attempts-3.csv"));
    QVERIFY2(sample.contains(QStringLiteral("Максимум;Оценка;В1;В2;В3;В4;В5;В6;В7;В8;В9;В10\r\n")),
             qPrintable(sample));
    QVERIFY(sample.contains(QStringLiteral("Иванов;pc1;")) &&
            sample.contains(QStringLiteral("Петров;pc2;")));
    QVERIFY(!sample.contains(QStringLiteral("Сидоров")));
    QVERIFY2(four.contains(QStringLiteral("Максимум;Оценка;В1;В2;В3;В4\r\n")), qPrintable(four));
    QVERIFY(four.contains(QStringLiteral("Иванов;pc1;")) &&
            !four.contains(QStringLiteral("Петров")));
    QVERIFY(none.contains(QStringLiteral("Сидоров;pc3;")));
    // No remark the other test would have made; the one attempt that fits none is named.
    const QString problems = fileText(out + QStringLiteral("/problems.txt"));
    QVERIFY2(problems.contains(QStringLiteral("pc3:2: попытка не подходит ни к одной известной "
                                              "версии теста (вопросов: 4, 10)")),
             qPrintable(problems));
    QVERIFY(!problems.contains(QStringLiteral("испорчен")));
    QVERIFY(!problems.contains(QStringLiteral("максимума")));
    // The page says which test each part is about and which computers took it.
    const QString page = fileText(out + QStringLiteral("/report.html"));
    const FileCheck sampleCheck = checkQuestionBytes(kSample);
    const QString sampleFirst =
        sampleCheck.questions.front().rows.join(QLatin1Char(' ')).simplified();
    QVERIFY2(page.contains(QStringLiteral("Часть 1 из 3</h2><p class=\"test\">Тест «") +
                           sampleFirst.left(40).toHtmlEscaped()),
             qPrintable(page.left(4000)));
    QVERIFY(
        page.contains(QStringLiteral("вопросов 10, до 40 баллов. Журналы: pc1, pc2; попыток: 2.")));
    QVERIFY(page.contains(QStringLiteral("Часть 2 из 3</h2><p class=\"test\">Тест «Какие из чисел "
                                         "чётные?»: вопросов 4, до 16 баллов. Журналы: pc1; "
                                         "попыток: 1.")));
    QVERIFY(page.contains(QStringLiteral("Часть 3 из 3</h2><p class=\"test\">Попытки, которые не "
                                         "подходят ни к одной известной версии теста")));
    // The files of a part an earlier report had and this one has not are gone.
    Lab::write(out + QStringLiteral("/questions-4.csv"), "old");
    lab.putTest(kSample);
    QVERIFY(QFile::remove(lab.path(QStringLiteral("pc3/") + QLatin1String(files::kResultsLog))));
    QVERIFY(lab.report(out, skipped).ok);
    QVERIFY(QFile::exists(out + QStringLiteral("/questions-2.csv")));
    QVERIFY(!QFile::exists(out + QStringLiteral("/questions-3.csv")));
    QVERIFY(!QFile::exists(out + QStringLiteral("/questions-4.csv")));
}

// What the window and the command tell the teacher of a report written.
void LabReportTest::note_data() {
    QTest::addColumn<int>("parts");
    QTest::addColumn<bool>("unknown");
    QTest::addColumn<int>("problems");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<QString>("note");
    const QString written = QStringLiteral("отчёт записан в /r");
    QTest::newRow("one test, nothing to remark") << 1 << false << 0 << QStringList() << written;
    QTest::newRow("two tests") << 2 << false << 0 << QStringList()
                               << written +
                                      QStringLiteral(
                                          "; попытки сделаны по разным тестам, каждый разобран "
                                          "отдельно (частей: 2)");
    QTest::newRow("attempts that fit no test")
        << 2 << true << 1 << QStringList()
        << written + QStringLiteral("; попытки сделаны по разным тестам, каждый разобран "
                                    "отдельно (частей: 2); есть попытки, которые не подходят ни "
                                    "к одной известной версии теста: они показаны отдельно; "
                                    "замечаний по журналам: 1 (problems.txt)");
    QTest::newRow("remarks and a log left out")
        << 1 << false << 13 << QStringList{QStringLiteral("pc4: журнал не читается")}
        << written + QStringLiteral("; замечаний по журналам: 13 (problems.txt); без: pc4: "
                                    "журнал не читается");
}

void LabReportTest::note() {
    QFETCH(int, parts);
    QFETCH(bool, unknown);
    QFETCH(int, problems);
    QFETCH(QStringList, skipped);
    QFETCH(QString, note);
    ReportWritten w;
    w.ok = true;
    w.parts = parts;
    w.unknownTest = unknown;
    w.problems = problems;
    w.hasProblems = problems > 0;
    QCOMPARE(labReportNote(QStringLiteral("/r"), w, skipped), note);
}

// qwst-class DIR --report FOLDER writes what "Отчёт…" writes, without a window.
void LabReportTest::command_data() {
    QTest::addColumn<QStringList>("args"); // DIR: the lab folder, OUT: the report's folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // the start of the output; empty: the usage on stderr
    QTest::newRow("the report") << utf8Lines({"DIR", "--report", "OUT"}) << 0
                                << QStringLiteral("отчёт записан в ");
    QTest::newRow("options first")
        << utf8Lines({"--report", "OUT", "DIR"}) << 0 << QStringLiteral("отчёт записан в ");
    QTest::newRow("no folder for the report") << utf8Lines({"DIR", "--report"}) << 2 << QString();
    QTest::newRow("no class folder") << utf8Lines({"--report", "OUT"}) << 2 << QString();
    QTest::newRow("with --print") << utf8Lines({"DIR", "--print", "--report", "OUT"}) << 2
                                  << QString();
    QTest::newRow("a class folder that is not there")
        << utf8Lines({"DIR/нет", "--report", "OUT"}) << 2 << QStringLiteral("-");
}

void LabReportTest::command() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, said);
    Lab lab;
    lab.putTest(kSample);
    lab.computer(QStringLiteral("pc1"), kSample,
                 attemptOn(kSample, QStringLiteral("Иванов"), knows(1)));
    const QString out = lab.path(QStringLiteral("отчёт"));
    args.replaceInStrings(QStringLiteral("DIR"), lab.dir.path());
    args.replaceInStrings(QStringLiteral("OUT"), out);
    QProcess command;
    command.start(QStringLiteral(CLASS_PATH), args);
    QVERIFY(command.waitForFinished(60000));
    QCOMPARE(command.exitStatus(), QProcess::NormalExit);
    const QString stdOut = QString::fromUtf8(command.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(command.readAllStandardError());
    QCOMPARE(command.exitCode(), status);
    if (status != 0) {
        if (said.isEmpty())
            QVERIFY2(stdErr.startsWith(QStringLiteral("Окно учителя")), qPrintable(stdErr));
        else
            QVERIFY2(!stdErr.isEmpty(), "the failure is said");
        QVERIFY(!QFileInfo::exists(out));
        return;
    }
    QVERIFY2(stdOut.startsWith(said + out), qPrintable(stdOut + stdErr));
    // The same files as the window's report.
    QStringList skipped;
    const QString window = lab.path(QStringLiteral("из окна"));
    QVERIFY(lab.report(window, skipped).ok);
    const auto expected = contents(window);
    const auto got = contents(out);
    QCOMPARE(got.size(), expected.size());
    for (const auto& [name, bytes] : expected)
        QVERIFY2(got.count(name) > 0 && got.at(name) == bytes, qPrintable(name));
}

// A computer's folder, its log or its copy of the test that is a symbolic link is not read by
// the report, as the window does not read it: what stands where the link leads reaches no
// output, and the report says what it left out. Through the window's list of computers and
// through qwst-class --report.
void LabReportTest::linksNotFollowed_data() {
    QTest::addColumn<QString>("linked");  // PC02's folder, log or copy of the test
    QTest::addColumn<bool>("command");    // through qwst-class --report, else the window's call
    QTest::addColumn<QString>("foreign"); // what only the linked file holds
    QTest::addColumn<QString>("said");
    const QString pupil = QStringLiteral("Чужой Ученик");
    const QString fourTest = QStringLiteral("вопросов 4,");
    for (const bool command : {false, true}) {
        const char* via = command ? "qwst-class --report" : "the window";
        QTest::addRow("a linked folder, %s", via)
            << QStringLiteral("folder") << command << pupil
            << QStringLiteral("PC02: папка компьютера — ссылка, отчёт её не читает");
        QTest::addRow("a linked log, %s", via)
            << QStringLiteral("log") << command << pupil
            << QStringLiteral("PC02: журнал — ссылка, отчёт его не читает");
        QTest::addRow("a linked copy of the test, %s", via)
            << QStringLiteral("test") << command << fourTest
            << QStringLiteral("PC02: копия теста — ссылка, отчёт её не читает");
    }
}

void LabReportTest::linksNotFollowed() {
    QFETCH(QString, linked);
    QFETCH(bool, command);
    QFETCH(QString, foreign);
    QFETCH(QString, said);
    Lab lab;
    lab.putTest(kSample);
    lab.computer(QStringLiteral("PC01"), kSample,
                 attemptOn(kSample, QStringLiteral("Иванов"), knows(1)));
    // Outside the class folder: a computer's folder of another class, on the four-question test.
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString log = QLatin1String(files::kResultsLog), test = QLatin1String(files::kQuestions);
    Lab::write(outside.filePath(test), kFour);
    Lab::write(outside.filePath(log),
               cp1251Text(attemptOn(kFour, QStringLiteral("Чужой Ученик"), knows(2))));
    const QString pc2 = lab.path(QStringLiteral("PC02"));
    if (linked == QStringLiteral("folder")) {
        QVERIFY(QFile::link(outside.path(), pc2));
    } else {
        QVERIFY(QDir(lab.dir.path()).mkdir(QStringLiteral("PC02")));
        if (linked == QStringLiteral("log")) {
            Lab::write(pc2 + QLatin1Char('/') + test, kSample);
            QVERIFY(QFile::link(outside.filePath(log), pc2 + QLatin1Char('/') + log));
        } else {
            // The pupil's own attempt on the four-question test stays in the report; the test
            // it took is known only from the linked copy.
            lab.append(QStringLiteral("PC02"),
                       attemptOn(kFour, QStringLiteral("Петров"), knows(3)));
            QVERIFY(QFile::link(outside.filePath(test), pc2 + QLatin1Char('/') + test));
        }
    }

    const QString out = lab.path(QStringLiteral("отчёт"));
    QString note;
    if (command) {
        QProcess run;
        run.start(QStringLiteral(CLASS_PATH), {lab.dir.path(), QStringLiteral("--report"), out});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        note = QString::fromUtf8(run.readAllStandardOutput());
    } else {
        ClassModel model(lab.dir.path());
        model.refresh();
        QCOMPARE(model.rowCount(), 2);
        QStringList skipped;
        const ReportWritten written =
            writeLabReport(labLogs(model), model.labFolder(), out, skipped);
        QVERIFY2(written.ok, qPrintable(written.failure));
        QVERIFY2(skipped.contains(said), qPrintable(skipped.join(QLatin1Char('|'))));
        note = labReportNote(out, written, skipped);
    }
    QVERIFY2(note.contains(said), qPrintable(note));
    const auto files = contents(out);
    QVERIFY(files.count(QStringLiteral("attempts.csv")) > 0);
    QVERIFY(files.count(QStringLiteral("report.html")) > 0);
    QVERIFY(
        fileText(out + QStringLiteral("/attempts.csv")).contains(QStringLiteral("Иванов;PC01;")));
    for (const auto& [name, bytes] : files)
        QVERIFY2(!QString::fromUtf8(bytes).contains(foreign), qPrintable(name));
}

// A computer's copy of the test that cannot be opened at all (a socket) is left out, and said
// as what it is; the computer's attempts stay in the report.
void LabReportTest::copyThatCannotBeOpened() {
    Lab lab;
    lab.putTest(kSample);
    lab.computer(QStringLiteral("PC01"), kSample,
                 attemptOn(kSample, QStringLiteral("Иванов"), knows(1)));
    QVERIFY(QFile::remove(lab.path(QStringLiteral("PC01/QWST.TVX"))));
    const QByteArray socketPath = QFile::encodeName(lab.path(QStringLiteral("PC01/QWST.TVX")));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(static_cast<size_t>(socketPath.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(sock >= 0);
    const bool bound =
        ::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(sock);
    QVERIFY(bound);
    QStringList skipped;
    const QString out = lab.path(QStringLiteral("отчёт"));
    const ReportWritten written = lab.report(out, skipped);
    QVERIFY2(written.ok, qPrintable(written.failure));
    QCOMPARE(skipped, QStringList{lab.path(QStringLiteral("PC01/QWST.TVX")) + QStringLiteral(": ") +
                                  readFailureText(FileFailure::Socket)});
    QVERIFY(
        fileText(out + QStringLiteral("/attempts.csv")).contains(QStringLiteral("Иванов;PC01;")));
}

// The report takes what the pupils chose from the side file in each computer's folder, never
// through a link.
void LabReportTest::choicesOfEachComputer_data() {
    QTest::addColumn<QString>("side"); // "file", "link" or "none"
    QTest::addColumn<bool>("counted");
    QTest::addColumn<QString>("said");
    QTest::newRow("kept beside the log") << QStringLiteral("file") << true << QString();
    QTest::newRow("a link") << QStringLiteral("link") << false
                            << QStringLiteral("PC01: выборы учеников — ссылка, отчёт их не читает");
    QTest::newRow("none") << QStringLiteral("none") << false << QString();
}

void LabReportTest::choicesOfEachComputer() {
    QFETCH(QString, side);
    QFETCH(bool, counted);
    QFETCH(QString, said);
    Lab lab;
    lab.putTest(kFour);
    lab.computer(QStringLiteral("PC01"), kFour,
                 attemptOn(kFour, QStringLiteral("Иванов"), knows(1)));
    const QByteArray choices = QByteArray::fromStdString(
        choices::headerLine() + "\r\n" +
        choices::attemptLine(0, cp1251::encode(QStringLiteral("Иванов"))) + "\r\n" +
        choices::questionLine({2, 2, {cp1251::encode(QStringLiteral("Москва"))}}) + "\r\n");
    const QString path = lab.path(QStringLiteral("PC01/") + QLatin1String(choices::kFileName));
    QTemporaryDir outside;
    if (side == QStringLiteral("file")) {
        Lab::write(path, choices);
    } else if (side == QStringLiteral("link")) {
        Lab::write(outside.filePath(QStringLiteral("choices.txt")), choices);
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("choices.txt")), path));
    }
    const QString out = lab.path(QStringLiteral("отчёт"));
    QStringList skipped;
    QVERIFY(lab.report(out, skipped).ok);
    QCOMPARE(skipped, said.isEmpty() ? QStringList() : QStringList{said});
    const QString answers = fileText(out + QStringLiteral("/answers.csv"));
    QCOMPARE(answers.contains(QStringLiteral("\r\n2;один верный;выбран: Москва;1;0;100,0;1\r\n")),
             counted);
    QCOMPARE(answers.contains(QStringLiteral("Выбрали")), counted);
}

QTEST_MAIN(LabReportTest)
#include "tst_labreport.moc"
