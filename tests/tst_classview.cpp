/*
 * Tests the teacher's view of a class on lab folders made for each test, from following one
 * growing log up to the window, its report and the table printed by a child process. A test builds
 * a Lab, adds log lines and lock files as pupils' programs would, then lets a reader look and
 * compares what it tells. The model changes only on a refresh, a tick or through a running
 * LabWatch, so one of these has to follow each write. Waiting is mostly simulated: the model's
 * clock is a variable of the test, and files are given dates in the past or future. Two tests
 * compare snapshots of the folder to show that reading leaves it as it was.
 */
#include "ClassModel.h"
#include "ClassTest.h"
#include "ClassWindow.h"
#include "Cp1251.h"
#include "Examples.h"
#include "Fakes.h"
#include "FileCheck.h"
#include "FileHandle.h"
#include "LabWatch.h"
#include "LatestAttempt.h"
#include "LockFile.h"
#include "LogDetails.h"
#include "LogFixtures.h"
#include "LogLines.h"
#include "LogTail.h"
#include "LogWriter.h"
#include "Session.h"
#include "StepDriver.h"
#include "TestEnd.h"
#include "TestSupport.h"
#include "TimeLimit.h"
#include "WorkDir.h"

#include <QApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using logfixtures::bytes;
using logfixtures::gradeLine;
using logfixtures::nameLine;
using logfixtures::single;

// A lab folder in a temporary folder: computer folders with their logs and tests.
struct Lab {
    // The folder and all in it are deleted when the Lab goes out of scope. Models, watches and
    // windows are declared after the Lab in the tests, so they are gone before their files are.
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    QString folder(const QString& computer) const { return dir.filePath(computer); }
    QString log(const QString& computer) const {
        return folder(computer) + QStringLiteral("/PROFILE.pro");
    }
    // A computer as the program's first start leaves it: its folder, an empty log, the test.
    void computer(const QString& name, const QByteArray& test = fourQuestions()) const {
        // The folder comes first because write does not create one. An empty `test` leaves the
        // computer without QWST.TVX, which keeps that name free for linkedTestCopyIsNoTest to put
        // a link there.
        QDir().mkpath(folder(name));
        write(log(name), {});
        if (!test.isEmpty())
            write(folder(name) + QStringLiteral("/QWST.TVX"), test);
    }
    // Empties and refills the file in place, so it stays the same file to a reader that has seen
    // it. A failed check returns from this helper only: the calling test is marked as failed but
    // runs on.
    static void write(const QString& path, const QByteArray& content) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), content.size());
    }
    // Adds at the end and keeps what is there, which is how a log grows while a pupil works. Use
    // this for new lines and write for a log that is cleared.
    void append(const QString& computer, const QByteArray& content) const {
        QFile f(log(computer));
        QVERIFY(f.open(QIODevice::Append));
        QCOMPARE(f.write(content), content.size());
    }
    static QByteArray fourQuestions() {
        return QByteArray::fromStdString(WorkDir::crlf(kFourQuestions));
    }
};

// Writes a computer's lock file as the running program does: a new file renamed over the old.
// The holder runs on the system booted as `boot`: this one unless said.
void writeLock(const QString& folder, const QString& host, qint64 pid, quint64 beat,
               const QString& boot = lockfile::thisBoot()) {
    // The rename swaps the lock in one step, so a reader finds the old content or the new, not
    // half of one. Both names lie in the same folder, as a rename cannot cross file systems.
    // `beat` is the number callers raise to show that the holder has renewed its lock.
    const QString lock = folder + QLatin1Char('/') + QLatin1String(lockfile::kName);
    Lab::write(lock + QStringLiteral(".new"), lockfile::format({host, pid, beat, boot}));
    QVERIFY(::rename(QFile::encodeName(lock + QStringLiteral(".new")).constData(),
                     QFile::encodeName(lock).constData()) == 0);
}

// Sets a file's time of change `seconds` from now: in the past, or in the future.
void dateFile(const QString& path, qint64 seconds) {
    // The first time is that of the last access, the second that of the last change; both get the
    // same whole second. A later write sets the time of change to now again, so call this after
    // the last append.
    const qint64 at = QDateTime::currentSecsSinceEpoch() + seconds;
    const timespec times[2] = {{static_cast<time_t>(at), 0}, {static_cast<time_t>(at), 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

// A process id of this host that no process has: one that has just ended.
qint64 endedProcess() {
    // Waiting for the end also clears the child away, so its id no longer names a process when it
    // is returned. A result of 0 means that the child never started, and programLiveness checks
    // for that.
    QProcess p;
    p.start(QStringLiteral("true"), {});
    if (!p.waitForStarted(10000))
        return 0;
    const qint64 pid = p.processId();
    p.waitForFinished(10000);
    return pid;
}

// Every file under `folder` with its size and time of change: what a reader must leave alone.
QStringList snapshot(const QString& folder) {
    // Hidden and system entries are listed too, so a temporary file left by a reader would show,
    // and so do pipes. The iterator promises no order, hence the sort before two snapshots can be
    // compared.
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        out << QStringLiteral("%1 %2 %3")
                   .arg(f.filePath())
                   .arg(f.size())
                   .arg(f.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

// What a follower was told.
struct Lines : LogLineSink {
    // `said` holds the lines since the latest start over, while `startedOver` counts all of them.
    // The first look counts as one, so a follower that never had to begin again ends at 1.
    QStringList said;
    int startedOver = 0;
    void startOver(bool) override { ++startedOver, said.clear(); }
    void line(const Bytes& text, bool cut) override {
        said << (cut ? QStringLiteral("[cut]") : QString()) + cp1251::decode(text);
    }
};

// One pupil's computer in a simulated lab: the engine's own routines on the computer's folder,
// its log written out after the name line and after each checked question, as in a lab.
struct Pupil {
    explicit Pupil(const QString& folder)
        : s(QFile::encodeName(folder).toStdString(), window, log, random) {}

    // Closing and opening the log again brings its lines to the disk, where the model can see
    // them. Without it a refresh straight after a pupil's step could find less than the fields
    // below expect.
    void writeOut() {
        log.close_log();
        log.open_log(s.path(files::kResultsLog));
    }
    // Writes the name line and sets the fields that simulatedLab expects the table to show. These
    // fields come from the engine's state, not from the log, so they check the model's reading of
    // the log independently.
    void signIn(const QString& pupil) {
        name = pupil;
        log.open_log(s.path(files::kResultsLog));
        log.log_line(loglines::nameLine(cp1251::encode(pupil)));
        writeOut();
        signedIn = true;
        lastQuestion = 0;
        points = 0;
        grade.reset();
    }
    // Answers the question on screen, a different way on each computer, and presses forward.
    void answer(int seed) {
        // The number is kept before Button1Click moves on, since the log's last check is that of
        // the question just left. Controls of every style are set, so the style need not be asked.
        // Seed 5 is binary 0101: it ticks boxes 1 and 3, sets the second radio button (5 % 4 = 1)
        // and, being odd, types the second city.
        const int q = s.state.question_no;
        for (size_t i = 0; i < 4; ++i)
            window.recordChecked(layout::kCheckBoxes[i], (seed >> i) & 1);
        window.setChecked(layout::kRadioButtons[static_cast<size_t>(seed % 4)], true);
        window.recordText(Ctl::ed_text, seed % 2 == 0 ? Bytes("ТОКИО") : Bytes("ОСАКА"));
        Button1Click(s);
        writeOut();
        lastQuestion = q;
        points = s.state.score;
        if (s.state.running)
            grade.reset(); // the first check of a restart starts a new attempt
        else
            grade = gradeFor(s.state.score, s.state.question_count);
    }
    // Lets the countdown run out on the question on screen.
    void timeOut() {
        // Runs the clock down to its last second and notes the score before the final tick. That
        // tick also checks the question on screen, but after the grade is settled, so the check
        // may show as the last question while its points count neither in the score shown nor in
        // the grade.
        const int q = s.state.question_no;
        while (s.state.time_left > 1)
            Timer1Timer(s);
        const int before = s.state.score;
        Timer1Timer(s);
        writeOut();
        points = before;
        grade = gradeFor(before, s.state.question_count);
        lastQuestion = q;
    }
    // The expected fields stay as they were, because the log tells nothing of a restart until its
    // first check. `restarted` limits each pupil to one restart and also keeps the second attempt
    // from timing out on question 3.
    void restart() {
        Button2Click(s);
        restarted = true;
    }

    // The order of these members matters, as they are built from top to bottom: window takes the
    // address of measure, and s is built from window, log and random. Moving s up would hand it
    // members that do not exist yet.
    FixedMeasure measure;
    WindowModel window{&measure};
    LogWriter log;
    ScriptedRandom random;
    Session s;

    QString name;
    bool signedIn = false;
    bool restarted = false;
    int lastQuestion = 0;
    int points = 0;
    // Empty while an attempt is under way. simulatedLab then expects an empty grade cell and the
    // state "отвечает"; with a value it expects "закончил".
    std::optional<int> grade;
};

} // namespace

class ClassViewTest : public QObject {
    Q_OBJECT
private slots:
    void followerReadsOnlyWhatWasAdded();
    void followerStartsOver_data();
    void followerStartsOver();
    void firstLookStartsAtTheLatestName();
    void hugeLogWithoutLineEnd();
    void latestAttempt_data();
    void latestAttempt();
    void simulatedLab();
    void liveUpdates_data();
    void liveUpdates();
    void silenceLongerThanTheTimeLimit_data();
    void silenceLongerThanTheTimeLimit();
    void countsAndColoursFollowTheStates();
    void programLiveness_data();
    void programLiveness();
    void printedTableJudgesByTheLock();
    void networkLessonStates_data();
    void networkLessonStates();
    void networkLessonCountsAndColours();
    void linksAreRefused_data();
    void linksAreRefused();
    void linkedTestCopyIsNoTest_data();
    void linkedTestCopyIsNoTest();
    void damagedLogIsMarked();
    void logTimeInTheFuture();
    void longLineIsCut();
    void replacedLogStaysWatched();
    void logReplacedByLinkIsNotWatched_data();
    void logReplacedByLinkIsNotWatched();
    void detailsReadOnlyWhatWasAdded();
    void badLabFolder_data();
    void badLabFolder();
    void pipeAsLog();
    void folderWithoutLogIsNoComputer();
    void clearedLogStartsOver();
    void readingNeverBlocksTheProgramsOpen();
    void classTest_data();
    void classTest();
    void newTestShowsPerComputer();
    void printedTable();
    void windowShowsTheChosenComputer();
    void windowMakesTheReport();
};

void ClassViewTest::followerReadsOnlyWhatWasAdded() {
    Lab lab;
    lab.computer(QStringLiteral("pc1"));
    LogTail tail(QFile::encodeName(lab.log(QStringLiteral("pc1"))).toStdString());
    Lines lines;
    lab.append(QStringLiteral("pc1"), nameLine(QStringLiteral("Иванов 7А")));
    QCOMPARE(tail.look(lines).status, LogTail::Status::Read);
    QCOMPARE(lines.said, QStringList{QStringLiteral("Имя ученика: Иванов 7А")});
    // Taken after the first look, so that the sums below count only what later looks read.
    const qint64 before = tail.bytesRead();

    // Half a line is held until its end arrives; only the added bytes are read.
    const QByteArray check = single(1, true);
    lab.append(QStringLiteral("pc1"), check.left(10));
    QVERIFY(tail.look(lines).changed);
    QCOMPARE(lines.said.size(), 1);
    lab.append(QStringLiteral("pc1"), check.mid(10));
    tail.look(lines);
    QCOMPARE(lines.said.mid(1), utf8Lines({"  Вопрос №1   Тип:2", "     Ответил верно"}));
    // The ten bytes of the first piece are not read again when the rest arrives: both looks
    // together read exactly the size of the check.
    QCOMPARE(tail.bytesRead() - before, check.size());

    // Nothing added: nothing read.
    const LogTail::Look idle = tail.look(lines);
    QVERIFY(!idle.changed);
    QCOMPARE(tail.bytesRead() - before, check.size());
    // The one start over is that of the first look. Growth, a half line and an idle look must not
    // cause another.
    QCOMPARE(lines.startedOver, 1);
}

void ClassViewTest::followerStartsOver_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("cleared, then a new pupil")
        << QStringLiteral("truncate") << QStringList{QStringLiteral("Имя ученика: Б")};
    QTest::newRow("replaced by another file as long")
        << QStringLiteral("replace") << QStringList{QStringLiteral("Имя ученика: Петров 7Б")};
    QTest::newRow("rewritten in place, longer")
        << QStringLiteral("rewrite")
        << QStringList{QStringLiteral("Имя ученика: Сидоров 7В"),
                       QStringLiteral("     Ответил верно")};
}

void ClassViewTest::followerStartsOver() {
    QFETCH(QString, change);
    QFETCH(QStringList, after);
    Lab lab;
    lab.computer(QStringLiteral("pc"));
    const QString log = lab.log(QStringLiteral("pc"));
    lab.append(QStringLiteral("pc"), nameLine(QStringLiteral("Иванов 7А")) + single(1, false));
    LogTail tail(QFile::encodeName(log).toStdString());
    Lines lines;
    tail.look(lines);
    QCOMPARE(lines.said.size(), 3);

    const QByteArray replacement = cp1251Text(after);
    if (change == QLatin1String("truncate")) {
        Lab::write(log, replacement);
    } else if (change == QLatin1String("replace")) {
        // A new file of the same size put in place of the old one.
        const qsizetype size = QFileInfo(log).size();
        QVERIFY(replacement.size() < size);
        // Line ends fill the new file up to the old one's size, so a follower that compared sizes
        // alone would see nothing new. Only its being another file gives the change away.
        Lab::write(log + QStringLiteral(".new"),
                   replacement + QByteArray(size - replacement.size(), '\n'));
        QVERIFY(::rename(QFile::encodeName(log + QStringLiteral(".new")).constData(),
                         QFile::encodeName(log).constData()) == 0);
    } else {
        // ReadWrite does not truncate, so this stays the same file and merely becomes longer, as
        // if it had grown. The difference lies in the bytes already read, which no longer stand
        // where they stood.
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.write(replacement + replacement) > 0);
    }
    const LogTail::Look seen = tail.look(lines);
    QVERIFY(seen.startedOver);
    QCOMPARE(lines.startedOver, 2);
    // Only the first lines are compared, because the padding and the second copy of the text bring
    // further lines after them.
    QCOMPARE(lines.said.mid(0, after.size()), after);
}

void ClassViewTest::firstLookStartsAtTheLatestName() {
    // A computer's log of a whole school year: many pupils, megabytes of lines.
    Lab lab;
    lab.computer(QStringLiteral("pc"));
    QByteArray year;
    // The loop ends by size. Four MiB are 256 times the 16 KiB allowed at the end, so a follower
    // that started at the beginning of the log would miss the bound by far.
    for (int i = 0; year.size() < 4 * 1024 * 1024; ++i) {
        year += nameLine(QStringLiteral("Ученик %1").arg(i));
        for (int q = 1; q <= 10; ++q)
            year += single(q, q % 2 == 0);
        year += gradeLine(3);
    }
    year += nameLine(QStringLiteral("Последний 9А")) + single(1, true);
    lab.append(QStringLiteral("pc"), year);
    LogTail tail(QFile::encodeName(lab.log(QStringLiteral("pc"))).toStdString());
    LatestAttempt attempt;
    tail.look(attempt);
    QCOMPARE(attempt.pupil(), QStringLiteral("Последний 9А"));
    QCOMPARE(attempt.lastQuestion(), 1);
    // One right answer is worth 4 points. A higher number would mean that checks of earlier pupils
    // had been counted.
    QCOMPARE(attempt.points(), 4);
    // The last few lines are read, not the year before them.
    QVERIFY2(tail.bytesRead() < 16 * 1024, qPrintable(QString::number(tail.bytesRead())));
}

void ClassViewTest::hugeLogWithoutLineEnd() {
    Lab lab;
    lab.computer(QStringLiteral("big"));
    // A gigabyte with no line end, sparse so that it takes no room on the disk.
    {
        QFile f(lab.log(QStringLiteral("big")));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(qint64(1) << 30));
    }
    ClassModel model(lab.path());
    // This first look finds no name line and no line end in the whole file, and must still give up
    // within the bound checked below instead of going through the gigabyte.
    model.refresh();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.text(0, ClassModel::State), QStringLiteral("нет ученика"));
    QVERIFY(model.bytesRead() <= LogTail::kSearchBack + 512 * 1024);
    // The line ends at last: it is no line of the log. Then a pupil signs in: the row follows.
    lab.append(QStringLiteral("big"), "\r\n");
    // The end of the line turns all that came before it into one line, which is counted once as
    // not having the form of a log line. The row must not be stuck on it.
    model.refresh();
    QVERIFY2(model.problem(0).contains(QStringLiteral("не по форме журнала: 1")),
             qPrintable(model.problem(0)));
    lab.append(QStringLiteral("big"), nameLine(QStringLiteral("Иванов 7А")));
    model.refresh();
    QCOMPARE(model.text(0, ClassModel::Pupil), QStringLiteral("Иванов 7А"));
    QCOMPARE(model.text(0, ClassModel::State), QStringLiteral("отвечает"));
    QVERIFY(model.bytesRead() <= LogTail::kSearchBack + 512 * 1024);
}

void ClassViewTest::latestAttempt_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("pupil");
    QTest::addColumn<int>("question");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("grade"); // 0: none
    const QByteArray a = nameLine(QStringLiteral("Аня"));
    QTest::newRow("signed in") << a << QStringLiteral("Аня") << 0 << 0 << 0;
    QTest::newRow("answering") << a + single(1, true) + single(2, false) << QStringLiteral("Аня")
                               << 2 << 4 << 0;
    QTest::newRow("ended by the button") << a + single(1, true) + single(2, true) + gradeLine(5)
                                         << QStringLiteral("Аня") << 2 << 8 << 5;
    // The check after the grade line belongs to the question that was open when time ran out. It
    // moves the question to 2 but leaves the points at 4, not 8, and the grade stays.
    QTest::newRow("countdown: the question on screen after the grade counts nowhere")
        << a + single(1, true) + gradeLine(2) + single(2, true) << QStringLiteral("Аня") << 2 << 4
        << 2;
    // Question 1 checked again after a grade opens a new attempt of the same pupil: the name is
    // kept, while points and grade begin anew. The wrong answer then gives 0 points.
    QTest::newRow("restart: question 1 again after the grade")
        << a + single(1, true) + single(2, true) + gradeLine(5) + single(1, false)
        << QStringLiteral("Аня") << 1 << 0 << 0;
    // The header of question 2 has no verdict after it. The question counts as reached, so 2 is
    // shown, but it adds nothing to the 4 points.
    QTest::newRow("a check cut short scores nothing")
        << a + single(1, true) + bytes(loglines::questionHeader(2, 2)) + "\r\n" + gradeLine(3)
        << QStringLiteral("Аня") << 2 << 4 << 3;
    // The grade comes with no check before it in this attempt, so the check of question 1 after it
    // is the one cut off by the clock and not a restart. The grade of 2 stays and the right answer
    // counts nothing.
    QTest::newRow("time out on question 1: the grade line before its check")
        << a + gradeLine(2) + single(1, true) << QStringLiteral("Аня") << 1 << 0 << 2;
    // Two grade lines follow each other. The second ends a restart that had no check yet, so
    // question 1 after it belongs to that restart: 0 points and grade 2 replace the 8 points and
    // grade 5 of the first attempt.
    QTest::newRow("a restart's time out on question 1")
        << a + single(1, true) + single(2, true) + gradeLine(5) + gradeLine(2) + single(1, true)
        << QStringLiteral("Аня") << 1 << 0 << 2;
    // Again two grade lines, but now question 2 follows, the one checked last before them. That
    // makes it the same attempt ended a second time, so its 8 points and grade 5 stay. The
    // question number alone tells this row from the one above.
    QTest::newRow("countdown after the forward button: the last question checked again")
        << a + single(1, true) + single(2, true) + gradeLine(5) + gradeLine(5) + single(2, false)
        << QStringLiteral("Аня") << 2 << 8 << 5;
    // Only the first run of the name line's words is taken off. What the pupil typed after it is
    // the name, even if it repeats those words.
    QTest::newRow("a name typed as the name line's own words")
        << nameLine(QStringLiteral("Имя ученика: Вова")) + single(1, true)
        << QStringLiteral("Имя ученика: Вова") << 1 << 4 << 0;
    // The typed answer repeats the words of a name line, but it stands inside an answer line. It
    // must not sign in a new pupil, so the row stays with the first name.
    QTest::newRow("an answer typed as a name line")
        << a + bytes(loglines::questionHeader(1, 4)) + "\r\n" +
               bytes(loglines::rightAnswerLine(cp1251::fromUtf8("ТОКИО"))) + "\r\n" +
               bytes(loglines::typedAnswerLine(cp1251::fromUtf8("Имя ученика: Петя"))) + "\r\n" +
               bytes(loglines::typedVerdict(false)) + "\r\n"
        << QStringLiteral("Аня") << 1 << 0 << 0;
    QTest::newRow("a damaged line holding the name line's words in its middle")
        << a + single(1, true) + bytes(cp1251::fromUtf8("     Ответил верно, а потом ")) +
               nameLine(QStringLiteral("Вася")) + single(2, true)
        << QStringLiteral("Аня") << 2 << 8 << 0;
    // In this row and the next the name line follows a log line whose end was lost, whole or cut
    // short. Here the words do sign in a new pupil, unlike in the row above, where they follow
    // text that is no log line and are passed over.
    QTest::newRow("a new pupil's name glued to a whole line without its end")
        << a + single(1, true) + bytes(loglines::questionHeader(2, 2)) +
               nameLine(QStringLiteral("Боря")) + single(1, false)
        << QStringLiteral("Боря") << 1 << 0 << 0;
    QTest::newRow("a new pupil's name glued to a cut line")
        << a + single(1, true) + bytes(cp1251::fromUtf8("  Вопр")) +
               nameLine(QStringLiteral("Боря")) + single(1, false)
        << QStringLiteral("Боря") << 1 << 0 << 0;
}

void ClassViewTest::latestAttempt() {
    QFETCH(QByteArray, log);
    QFETCH(QString, pupil);
    QFETCH(int, question);
    QFETCH(int, points);
    QFETCH(int, grade);
    Lab lab;
    lab.computer(QStringLiteral("pc"));
    // Fed in pieces of every size, as the program writes its log out.
    for (int piece : {1, 7, 4096}) {
        // Each size starts with an empty log, a new follower and a new attempt, so nothing carries
        // over. With pieces of 1 a look comes after each byte, also between CR and LF; with 4096
        // these short logs arrive in a single look. All three must give the same result.
        Lab::write(lab.log(QStringLiteral("pc")), {});
        LogTail tail(QFile::encodeName(lab.log(QStringLiteral("pc"))).toStdString());
        LatestAttempt attempt;
        for (qsizetype at = 0; at < log.size(); at += piece) {
            lab.append(QStringLiteral("pc"), log.mid(at, piece));
            tail.look(attempt);
        }
        QCOMPARE(attempt.pupil(), pupil);
        QCOMPARE(attempt.lastQuestion(), question);
        QCOMPARE(attempt.points(), points);
        // 0 stands for no grade, here as in the rows; no row expects a real grade of 0.
        QCOMPARE(attempt.grade().value_or(0), grade);
    }
}

void ClassViewTest::simulatedLab() {
    Lab lab;
    constexpr int kComputers = 30;
    std::vector<std::unique_ptr<Pupil>> pupils;
    for (int i = 0; i < kComputers; ++i) {
        const QString name = QStringLiteral("pc%1").arg(i + 1);
        lab.computer(name);
        Lab::write(lab.folder(name) + QStringLiteral("/conf.cfg"), "but2=1\r\nclose;\r\n");
        // A Pupil holds pointers into itself, such as the window's to measure, so it must not move
        // when the vector grows. The vector therefore holds pointers to the pupils.
        pupils.push_back(std::make_unique<Pupil>(lab.folder(name)));
    }
    ClassModel model(lab.path());
    model.refresh();
    QCOMPARE(model.rowCount(), kComputers);

    // Sets one pupil's expected fields against its row. A failed check leaves only this lambda, so
    // the loop below asks currentTestFailed after each call and stops there.
    const auto compare = [&](int i) {
        const Pupil& p = *pupils[static_cast<size_t>(i)];
        const int row = model.rowOf(QStringLiteral("pc%1").arg(i + 1));
        QVERIFY(row >= 0);
        const QString where = QStringLiteral("pc%1").arg(i + 1);
        // Nobody has signed in, so the remaining fields say nothing; just the state and the empty
        // name are compared.
        if (!p.signedIn) {
            QCOMPARE(model.text(row, ClassModel::State), QStringLiteral("нет ученика"));
            QCOMPARE(model.text(row, ClassModel::Pupil), QString());
            return;
        }
        QCOMPARE(model.text(row, ClassModel::Pupil), p.name);
        QCOMPARE(model.text(row, ClassModel::Question),
                 QStringLiteral("%1 из %2").arg(p.lastQuestion).arg(4));
        QCOMPARE(model.text(row, ClassModel::Points), QString::number(p.points));
        QCOMPARE(model.text(row, ClassModel::Grade),
                 p.grade ? QString::number(*p.grade) : QString());
        QVERIFY2(model.text(row, ClassModel::State) ==
                     (p.grade ? QStringLiteral("закончил") : QStringLiteral("отвечает")),
                 qPrintable(where));
    };

    // Each pupil takes the test at a speed of their own; every fifth lets the time run out on
    // question 3, every seventh starts again after the results; the last never signs in.
    std::vector<int> step(kComputers, 0);
    for (int round = 0; round < 60; ++round) {
        for (int i = 0; i < kComputers - 1; ++i) {
            // Pupil i takes a turn every 1 + i % 4 rounds. Pupil 3 acts in rounds 0, 4, 8 and so
            // on, 15 times in 60 rounds. The longest course needs 11 turns: sign in, start, four
            // answers, a restart and four more answers. Fewer rounds could leave slow pupils
            // unfinished and fail the last check.
            if (round % (1 + i % 4) != 0)
                continue;
            Pupil& p = *pupils[static_cast<size_t>(i)];
            // Counts this pupil's turns: turn 0 signs in and turn 1 starts the test. After that
            // the engine's own state decides what comes next. The count also goes into the seed of
            // each answer, so a pupil's answers vary from question to question.
            const int s = step[static_cast<size_t>(i)]++;
            if (s == 0) {
                p.signIn(QStringLiteral("Ученик %1").arg(i + 1));
            } else if (s == 1) {
                Button4Click(p.s);
            } else if (p.s.state.running) {
                if (i % 5 == 0 && p.s.state.question_no == 3 && !p.restarted)
                    p.timeOut();
                else
                    p.answer(i + s);
            } else if (i % 7 == 0 && !p.restarted) {
                p.restart();
            } else {
                continue;
            }
            model.refresh();
            compare(i);
            if (QTest::currentTestFailed())
                return;
        }
    }
    // In the rounds a row is compared right after its own pupil's turn. This last pass compares
    // all of them again, so a row spoilt later by somebody else's change shows up, as does the row
    // without a pupil.
    for (int i = 0; i < kComputers; ++i)
        compare(i);
    // Every pupil who signed in has ended: the restarts too.
    for (int i = 0; i < kComputers - 1; ++i)
        QVERIFY(pupils[static_cast<size_t>(i)]->grade.has_value());
}

void ClassViewTest::liveUpdates_data() {
    QTest::addColumn<int>("pollMs");
    QTest::addColumn<bool>("notifications");
    // As on a network share: the poll alone brings every line.
    QTest::newRow("polling, notifications off") << 50 << false;
    // A local folder: the system's notice brings it long before the next poll.
    QTest::newRow("notifications, no poll in time") << 600000 << true;
}

void ClassViewTest::liveUpdates() {
    QFETCH(int, pollMs);
    QFETCH(bool, notifications);
    Lab lab;
    lab.computer(QStringLiteral("pc1"));
    ClassModel model(lab.path());
    // In the second row the poll comes every ten minutes while the waits below last 3 seconds, so
    // an update seen in time can only have come by a notice. The first row has no notices, so
    // there the 50 ms poll must bring it.
    LabWatch watch(model, {pollMs, notifications});
    watch.start();
    // Checked straight after start, with no time given to events: start has to do the first
    // reading itself.
    QCOMPARE(model.rowCount(), 1);
    for (int q = 1; q <= 3; ++q) {
        if (q == 1)
            lab.append(QStringLiteral("pc1"), nameLine(QStringLiteral("Иванов 7А")));
        lab.append(QStringLiteral("pc1"), single(q, true));
        QTRY_COMPARE_WITH_TIMEOUT(model.text(0, ClassModel::Question),
                                  QStringLiteral("%1 из 4").arg(q), 3000);
    }
    // A computer that starts during the lesson shows up too.
    lab.computer(QStringLiteral("pc2"));
    // The new folder was unknown when the watch began, so the lab folder itself has to be followed
    // too, not just the logs found at the start.
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 2, 3000);
}

void ClassViewTest::silenceLongerThanTheTimeLimit_data() {
    QTest::addColumn<bool>("graded");
    QTest::addColumn<int>("silentSeconds");
    QTest::addColumn<QString>("state");
    // The test of four questions has 80 seconds; a minute more is allowed.
    QTest::newRow("within the limit") << false << 139 << QStringLiteral("отвечает");
    // The limit is 80 + 60 = 140 seconds, so this row and the one above stand a second to either
    // side of it.
    QTest::newRow("past the limit and a minute") << false << 141 << QStringLiteral("прервано");
    // A grade closes the attempt. However long the silence after it, there is nothing left to
    // interrupt.
    QTest::newRow("ended long ago") << true << 100000 << QStringLiteral("закончил");
}

void ClassViewTest::silenceLongerThanTheTimeLimit() {
    QFETCH(bool, graded);
    QFETCH(int, silentSeconds);
    QFETCH(QString, state);
    Lab lab;
    lab.computer(QStringLiteral("pc"));
    ClassModel model(lab.path());
    // Starting 5 seconds ahead keeps the model's clock later than the file times that are written
    // while the test runs.
    qint64 now = QDateTime::currentMSecsSinceEpoch() + 5000;
    model.setClock([&now] { return now; });
    // This look has to come before the append. There is no lock here, and a log that already holds
    // its lines at the first look counts as interrupted, as programLiveness shows; one seen
    // growing counts as answering.
    model.refresh();
    lab.append(QStringLiteral("pc"), nameLine(QStringLiteral("Иванов 7А")) + single(1, true) +
                                         (graded ? gradeLine(2) : QByteArray()));
    model.refresh();
    QCOMPARE(model.text(0, ClassModel::State),
             graded ? QStringLiteral("закончил") : QStringLiteral("отвечает"));
    now += qint64(silentSeconds) * 1000;
    // Nothing has been written since the last refresh, so a change of state here comes from the
    // passing of time alone.
    model.tick();
    QCOMPARE(model.text(0, ClassModel::State), state);
    QCOMPARE(model.text(0, ClassModel::Updated), ClassModel::ago(qint64(silentSeconds) * 1000));
}

void ClassViewTest::countsAndColoursFollowTheStates() {
    Lab lab;
    for (const char* name : {"pc1", "pc2", "pc3", "pc4"})
        lab.computer(QString::fromUtf8(name));
    ClassModel model(lab.path());
    qint64 now = QDateTime::currentMSecsSinceEpoch() + 5000;
    model.setClock([&now] { return now; });
    // Before the first refresh there are no rows, and the line is empty instead of listing zeros.
    QCOMPARE(model.countsLine(), QString());
    model.refresh();
    QCOMPARE(model.countsLine(), QStringLiteral("нет ученика 4"));
    lab.append(QStringLiteral("pc1"), nameLine(QStringLiteral("Аня")) + single(1, true));
    lab.append(QStringLiteral("pc2"), nameLine(QStringLiteral("Боря")) + gradeLine(2));
    lab.append(QStringLiteral("pc3"), nameLine(QStringLiteral("Вера")));
    model.refresh();
    // States that no row is in are left out of the line; "прервано" is named only once pc3 gets
    // there.
    QCOMPARE(model.countsLine(), QStringLiteral("отвечают 2 · закончили 1 · нет ученика 1"));
    // pc1 goes on answering; pc3 falls silent past the test's time and a minute.
    now += 100 * 1000;
    // This line at 100 seconds starts pc1's silence anew. After the next step pc1 has been quiet
    // for 100 seconds and pc3 for 200, one below and one above the limit of 140 for this test.
    lab.append(QStringLiteral("pc1"), single(2, true));
    model.refresh();
    now += 100 * 1000;
    // The refresh must report a change although no file was touched since the last one: pc3's
    // state has changed with the clock.
    QVERIFY(model.refresh());
    QCOMPARE(model.countsLine(),
             QStringLiteral("отвечают 1 · закончили 1 · прервано 1 · нет ученика 1"));

    // Each state its own soft colour, the text over it dark; the computer's cell keeps telling
    // whether it runs the class's test.
    QSet<QRgb> colours;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QColor back =
            model.index(row, ClassModel::State).data(Qt::BackgroundRole).value<QBrush>().color();
        const QColor text =
            model.index(row, ClassModel::Pupil).data(Qt::ForegroundRole).value<QBrush>().color();
        // The whole row carries the colour of its state, so the name's cell must have the same
        // background as the state's.
        QCOMPARE(
            model.index(row, ClassModel::Pupil).data(Qt::BackgroundRole).value<QBrush>().color(),
            back);
        QVERIFY2(back.lightness() > 200 && text.lightness() < 80,
                 qPrintable(model.text(row, ClassModel::State)));
        colours.insert(back.rgb());
    }
    QCOMPARE(colours.size(), 4);
}

void ClassViewTest::programLiveness_data() {
    QTest::addColumn<QString>(
        "lock");                     // at the first look: none, elsewhere, running here, gone here
    QTest::addColumn<int>("logAge"); // seconds since the log's time of change, at the first look
    QTest::addColumn<QString>("then");  // what happens after the first look
    QTest::addColumn<QString>("first"); // the state at the first look
    QTest::addColumn<QString>("after"); // the state after `then`
    const QString answering = QStringLiteral("отвечает");
    const QString interrupted = QStringLiteral("прервано");
    // Over a share the log's time stays at its first write while the program holds it open.
    QTest::newRow("live pupil, log dated an hour back, lock renewed for ten minutes")
        << QStringLiteral("elsewhere") << 3600 << QStringLiteral("renew") << answering << answering;
    QTest::newRow("live pupil on this host") << QStringLiteral("running here") << 3600
                                             << QStringLiteral("renew") << answering << answering;
    // A process that can be found running on this host settles the matter: neither a lock that
    // stands still nor 141 seconds without a log line calls the pupil interrupted.
    QTest::newRow("this host's program runs, its lock unchanged")
        << QStringLiteral("running here") << 0 << QStringLiteral("keep") << answering << answering;
    // The process of another computer cannot be asked for, so only a changing lock proves that it
    // lives. Once the lock stands still for too long, the attempt counts as interrupted.
    QTest::newRow("lock stops changing")
        << QStringLiteral("elsewhere") << 0 << QStringLiteral("keep") << answering << interrupted;
    QTest::newRow("lock removed by an orderly end")
        << QStringLiteral("elsewhere") << 0 << QStringLiteral("remove") << answering << interrupted;
    // New lines alone would look like a pupil at work, but the lock is gone in the same look, and
    // that decides. The lines are still read: the test also checks that question 2 shows.
    QTest::newRow("last lines and the lock's removal seen in one look")
        << QStringLiteral("elsewhere") << 0 << QStringLiteral("write and remove") << answering
        << interrupted;
    // Lab computers copied from one image share a host name: only the boot id tells the
    // system, so a process id unknown here says nothing of a holder on another copy.
    QTest::newRow("same host name on another system, renewed")
        << QStringLiteral("same name elsewhere") << 0 << QStringLiteral("renew") << answering
        << answering;
    QTest::newRow("holder's process gone on this host")
        << QStringLiteral("gone here") << 0 << QStringLiteral("wait") << interrupted << interrupted;
    // Without a lock the log's age says nothing in favour of the pupil at the first look. A line
    // added between two looks does, so the state goes from interrupted to answering.
    QTest::newRow("older program without a lock, log growing")
        << QStringLiteral("none") << 3600 << QStringLiteral("grow") << interrupted << answering;
    // Every program that writes a log keeps a lock while it runs: none there, none runs.
    QTest::newRow("no lock, log silent")
        << QStringLiteral("none") << 0 << QStringLiteral("keep") << interrupted << interrupted;
}

void ClassViewTest::programLiveness() {
    QFETCH(QString, lock);
    QFETCH(int, logAge);
    QFETCH(QString, then);
    QFETCH(QString, first);
    QFETCH(QString, after);
    const QString answering = QStringLiteral("отвечает");
    Lab lab;
    lab.computer(QStringLiteral("pc"));
    const QString folder = lab.folder(QStringLiteral("pc"));
    lab.append(QStringLiteral("pc"), nameLine(QStringLiteral("Иванов 7А")) + single(1, true));
    dateFile(lab.log(QStringLiteral("pc")), -logAge);
    // Host, boot id and process id together say where the holder runs. "gone here" pairs this host
    // and this boot with an ended process, so it is dead at once. "same name elsewhere" has the
    // same host name and an ended id too, but another boot id, so that process id must not be
    // looked up here.
    const QString host = lock == QLatin1String("elsewhere") ? QStringLiteral("other-computer")
                                                            : lockfile::thisHost();
    const bool sameName = lock == QLatin1String("same name elsewhere");
    const QString boot = sameName ? QStringLiteral("another-system") : lockfile::thisBoot();
    const qint64 pid = lock == QLatin1String("gone here") || sameName ? endedProcess() : ::getpid();
    QVERIFY(pid > 0);
    quint64 beat = 1;
    if (lock != QLatin1String("none"))
        writeLock(folder, host, pid, beat, boot);

    ClassModel model(lab.path());
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    model.setClock([&now] { return now; });
    model.refresh();
    QCOMPARE(model.text(0, ClassModel::State), first);

    const QString lockPath = folder + QLatin1Char('/') + QLatin1String(lockfile::kName);
    if (then == QLatin1String("renew")) {
        // The program renews its lock every two seconds; the window polls every second.
        for (int second = 1; second <= 600; ++second) {
            now += 1000;
            // A new number each time marks the renewal, while the holder stays the same. The log
            // gets no line during the whole 600 seconds, far past the limit of 140, so the lock
            // alone has to keep the pupil answering.
            if (second % 2 == 0)
                writeLock(folder, host, pid, ++beat, boot);
            model.refresh();
            if (model.text(0, ClassModel::State) != answering)
                QFAIL(qPrintable(QStringLiteral("called %1 after %2 s")
                                     .arg(model.text(0, ClassModel::State))
                                     .arg(second)));
        }
    } else if (then == QLatin1String("keep")) {
        // Polled every second, with nothing changing, past the lock's and the test's limits.
        for (int second = 1; second <= 141; ++second) {
            now += 1000;
            model.refresh();
            // At exactly kStaleMs the first state must still hold; a lock counts as stale only
            // beyond it. The loop runs on to 141 seconds to pass the limit of 140 that applies to
            // a silent log as well.
            if (second == lockfile::kStaleMs / 1000)
                QCOMPARE(model.text(0, ClassModel::State), first);
        }
    } else if (then == QLatin1String("remove")) {
        QVERIFY(QFile::remove(lockPath));
        now += 1000;
        model.refresh();
    } else if (then == QLatin1String("write and remove")) {
        lab.append(QStringLiteral("pc"), single(2, false));
        QVERIFY(QFile::remove(lockPath));
        now += 1000;
        model.refresh();
        QCOMPARE(model.text(0, ClassModel::Question), QStringLiteral("2 из 4"));
    } else if (then == QLatin1String("grow")) {
        now += 1000;
        lab.append(QStringLiteral("pc"), single(2, false));
        model.refresh();
    } else {
        now += 1000;
        model.refresh();
    }
    QCOMPARE(model.text(0, ClassModel::State), after);
}

void ClassViewTest::printedTableJudgesByTheLock() {
    // Names with control characters: a tab would add a column, an escape reach the terminal.
    Lab lab;
    // All three logs are alike and equally old, so whatever differs in the printed states must
    // come from the locks.
    for (const char* name : {"pc1", "pc2", "pc3"}) {
        lab.computer(QString::fromUtf8(name));
        lab.append(QString::fromUtf8(name),
                   nameLine(QStringLiteral("Ива\tнов\x1b[2J") + QString::fromUtf8(name)) +
                       single(1, true));
        // Over a share the time of change of an open log stays at its first write.
        dateFile(lab.log(QString::fromUtf8(name)), -3600);
    }
    // A single run has just one look and cannot tell whether a foreign lock still changes, so it
    // takes pc1's as live. pc2 has none, and pc3's names a process of this host that has ended;
    // both are printed as interrupted.
    writeLock(lab.folder(QStringLiteral("pc1")), QStringLiteral("other-computer"), 42, 7);
    writeLock(lab.folder(QStringLiteral("pc3")), lockfile::thisHost(), endedProcess(), 7);
    QProcess p;
    p.start(QStringLiteral(CLASS_PATH), {lab.path(), QStringLiteral("--print")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QByteArray out = p.readAllStandardOutput();
    QVERIFY2(!out.contains('\x1b'), out.constData());
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    // The first entry stands for the heading line, so that one index serves both the printed lines
    // and the expected states.
    const QStringList states{QString(), QStringLiteral("отвечает"), QStringLiteral("прервано"),
                             QStringLiteral("прервано")};
    for (int i = 1; i < 4; ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        QCOMPARE(cells.size(), int(ClassModel::ColumnCount));
        QCOMPARE(cells[ClassModel::State], states[i]);
        // Only the start and the end of the name are compared. What takes the place of the control
        // characters between them is left open.
        QVERIFY2(cells[ClassModel::Pupil].startsWith(QStringLiteral("Ива")) &&
                     cells[ClassModel::Pupil].endsWith(QStringLiteral("pc%1").arg(i)),
                 qPrintable(cells[ClassModel::Pupil]));
    }
}

// In a lesson over the network served by this process, a row tells whether the computer's
// program is connected, and whether its attempt waits here for it (this process holds its lock);
// everything else is judged as in the lab over a shared folder.
void ClassViewTest::networkLessonStates_data() {
    QTest::addColumn<bool>("lesson");    // a lesson over the network runs
    QTest::addColumn<bool>("connected"); // what the lesson says of the computer
    QTest::addColumn<QString>("log");    // empty, answering, finished
    QTest::addColumn<QString>("lock");   // none, this process, another process here, elsewhere
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("going"); // the latest attempt is under way
    const QString online = QStringLiteral("в сети");
    const QString noLink = QStringLiteral("нет связи");
    const QString mine = QStringLiteral("this process");
    // With a lesson running and the lock held by this process, the connection alone picks between
    // "в сети" and "нет связи", whatever the log says. In the rows with other locks or none, the
    // log and the lock decide as usual, although the computer is not connected.
    QTest::newRow("connected, not signed in")
        << true << true << QStringLiteral("empty") << mine << online << false;
    QTest::newRow("connected, answering")
        << true << true << QStringLiteral("answering") << mine << online << true;
    QTest::newRow("connected, on the results screen")
        << true << true << QStringLiteral("finished") << mine << online << false;
    // The link is lost but the attempt is not: this process still holds the lock for it, so
    // `going` stays true. Compare "attempt given up", where the lock is gone and the attempt is
    // over.
    QTest::newRow("program went away mid-attempt")
        << true << false << QStringLiteral("answering") << mine << noLink << true;
    QTest::newRow("program went away on the results screen")
        << true << false << QStringLiteral("finished") << mine << noLink << false;
    QTest::newRow("a shared folder's program on this host")
        << true << false << QStringLiteral("answering") << QStringLiteral("another process here")
        << QStringLiteral("отвечает") << true;
    QTest::newRow("a shared folder's program elsewhere")
        << true << false << QStringLiteral("answering") << QStringLiteral("elsewhere")
        << QStringLiteral("отвечает") << true;
    QTest::newRow("attempt given up, lock removed")
        << true << false << QStringLiteral("answering") << QStringLiteral("none")
        << QStringLiteral("прервано") << false;
    QTest::newRow("finished, lock removed")
        << true << false << QStringLiteral("finished") << QStringLiteral("none")
        << QStringLiteral("закончил") << false;
    // Outside a lesson the lock of this process is like that of any running program on this host,
    // so the connection plays no part.
    QTest::newRow("no lesson: this process's lock is a running program")
        << false << true << QStringLiteral("answering") << mine << QStringLiteral("отвечает")
        << true;
    QTest::newRow("no lesson, not signed in") << false << true << QStringLiteral("empty") << mine
                                              << QStringLiteral("нет ученика") << false;
}

void ClassViewTest::networkLessonStates() {
    QFETCH(bool, lesson);
    QFETCH(bool, connected);
    QFETCH(QString, log);
    QFETCH(QString, lock);
    QFETCH(QString, state);
    QFETCH(bool, going);
    Lab lab;
    const QString pc = QStringLiteral("pc");
    lab.computer(pc);
    if (log != QLatin1String("empty"))
        lab.append(pc, nameLine(QStringLiteral("Иванов 7А")) + single(1, true));
    if (log == QLatin1String("finished"))
        lab.append(pc, gradeLine(4));
    // For another process on this host the parent is used: it is running, and its id differs from
    // the one that marks a lock as held by the lesson.
    if (lock == QLatin1String("this process"))
        writeLock(lab.folder(pc), lockfile::thisHost(), QCoreApplication::applicationPid(), 1);
    else if (lock == QLatin1String("another process here"))
        writeLock(lab.folder(pc), lockfile::thisHost(), ::getppid(), 1);
    else if (lock == QLatin1String("elsewhere"))
        writeLock(lab.folder(pc), QStringLiteral("other-computer"), 42, 1,
                  QStringLiteral("another-system"));
    ClassModel model(lab.path());
    // Records each name the model asks about. It shows that the computer's folder name is handed
    // over in a lesson, and that nothing is asked when there is none.
    QStringList asked;
    if (lesson)
        model.setConnected([&](const QString& computer) {
            asked << computer;
            return connected;
        });
    model.refresh();
    QCOMPARE(model.text(0, ClassModel::State), state);
    QCOMPARE(model.attemptGoing(0), going);
    QCOMPARE(asked.isEmpty(), !lesson);
    if (lesson)
        QCOMPARE(asked.first(), pc);
}

// The two states of a lesson over the network have their words in the counts and colours of
// their own; when the lesson ends the rows say again what they say outside one.
void ClassViewTest::networkLessonCountsAndColours() {
    Lab lab;
    for (const char* name : {"pc1", "pc2", "pc3", "pc4"})
        lab.computer(QString::fromUtf8(name));
    const qint64 me = QCoreApplication::applicationPid();
    writeLock(lab.folder(QStringLiteral("pc1")), lockfile::thisHost(), me, 1);
    lab.append(QStringLiteral("pc2"), nameLine(QStringLiteral("Боря")) + single(1, true));
    writeLock(lab.folder(QStringLiteral("pc2")), lockfile::thisHost(), me, 1);
    lab.append(QStringLiteral("pc3"), nameLine(QStringLiteral("Вера")) + gradeLine(5));
    ClassModel model(lab.path());
    // Only pc1 is connected. pc2's lock is held by this process as well, so it shows the lost
    // link, while pc3 and pc4 have no lock and keep their ordinary states.
    model.setConnected([](const QString& computer) { return computer == QLatin1String("pc1"); });
    model.refresh();
    QCOMPARE(model.countsLine(),
             QStringLiteral("в сети 1 · нет связи 1 · закончили 1 · нет ученика 1"));
    QSet<QRgb> colours;
    for (int row = 0; row < model.rowCount(); ++row)
        colours.insert(model.index(row, ClassModel::State)
                           .data(Qt::BackgroundRole)
                           .value<QBrush>()
                           .color()
                           .rgb());
    QCOMPARE(colours.size(), 4);
    QSet<QRgb> every;
    // Goes through the states by number from 0, so a new state that shares its colour with another
    // fails the comparison below.
    for (int s = 0; s < ClassModel::kRowStates; ++s)
        every.insert(ClassModel::stateColour(static_cast<ClassModel::RowState>(s)).rgb());
    QCOMPARE(every.size(), ClassModel::kRowStates);

    // An empty function ends the lesson, and a tick is enough to judge the rows anew. pc1 has an
    // empty log and becomes "нет ученика"; pc2 has a running holder and an open attempt and
    // becomes "отвечает".
    model.setConnected({});
    QVERIFY(model.tick());
    QCOMPARE(model.countsLine(), QStringLiteral("отвечают 1 · закончили 1 · нет ученика 2"));
}

void ClassViewTest::linksAreRefused_data() {
    QTest::addColumn<QString>("link"); // what is the link
    QTest::addColumn<QString>("said"); // a piece of the row's problem
    QTest::newRow("computer folder") << QStringLiteral("folder") << QStringLiteral("папка");
    QTest::newRow("log") << QStringLiteral("log") << QStringLiteral("журнал");
    QTest::newRow("computer folder leading nowhere")
        << QStringLiteral("dangling") << QStringLiteral("папка");
}

void ClassViewTest::linksAreRefused() {
    QFETCH(QString, link);
    QFETCH(QString, said);
    Lab lab;
    lab.computer(QStringLiteral("pc1"));
    // Somewhere outside the lab folder: a computer's folder with a pupil's log.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("pc"));
    QDir().mkpath(target);
    Lab::write(target + QStringLiteral("/PROFILE.pro"), nameLine(QStringLiteral("Чужой")));
    const QString pc2 = lab.folder(QStringLiteral("pc2"));
    // For "log" the folder pc2 is real and only the log in it is a link; otherwise pc2 itself is
    // the link, leading to the outside folder or to nothing.
    if (link == QLatin1String("log")) {
        QDir().mkpath(pc2);
        QVERIFY(
            QFile::link(target + QStringLiteral("/PROFILE.pro"), lab.log(QStringLiteral("pc2"))));
    } else {
        QVERIFY(QFile::link(
            link == QLatin1String("dangling") ? elsewhere.filePath(QStringLiteral("none")) : target,
            pc2));
    }
    // A link under a name of the class's own files is no computer.
    QVERIFY(QFile::link(target + QStringLiteral("/PROFILE.pro"),
                        lab.dir.filePath(QStringLiteral("QWST.TVX"))));
    ClassModel model(lab.path());
    model.refresh();
    // pc1 and pc2 make the two rows. The refused computer keeps its row, so the teacher can see
    // the reason, but the link named QWST.TVX adds none.
    QCOMPARE(model.rowCount(), 2);
    const int row = model.rowOf(QStringLiteral("pc2"));
    QVERIFY(row >= 0);
    QCOMPARE(model.text(row, ClassModel::State), QStringLiteral("отказано: ссылка"));
    QCOMPARE(model.rowState(row), ClassModel::RowState::Refused);
    QCOMPARE(model.text(row, ClassModel::Pupil), QString());
    QVERIFY2(model.problem(row).contains(said) &&
                 model.problem(row).contains(QStringLiteral("ссылка")),
             qPrintable(model.problem(row)));
    QCOMPARE(model.countsLine(), QStringLiteral("нет ученика 1 · отказано 1"));
    // Looked at again, it stays refused, and its target is never read.
    model.refresh();
    QCOMPARE(model.text(row, ClassModel::State), QStringLiteral("отказано: ссылка"));
    // pc1's log is empty, so a single byte read could only have come through the link.
    QCOMPARE(model.bytesRead(), qint64(0));
}

// A computer's copy of the test that is a symbolic link is no test: the row does not read
// where it leads, even when it leads to the very test of the class folder.
void ClassViewTest::linkedTestCopyIsNoTest_data() {
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("question");
    QTest::newRow("a copy") << false << QStringLiteral("1 из 4");
    // The total behind "из" comes from the computer's own copy of the test. With a link there is
    // no such copy, so the number of the question stands alone.
    QTest::newRow("a link to the same test") << true << QStringLiteral("1");
}

void ClassViewTest::linkedTestCopyIsNoTest() {
    QFETCH(bool, linked);
    QFETCH(QString, question);
    Lab lab;
    Lab::write(lab.dir.filePath(QStringLiteral("QWST.TVX")), Lab::fourQuestions());
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("QWST.TVX"));
    Lab::write(target, Lab::fourQuestions());
    lab.computer(QStringLiteral("pc1"), linked ? QByteArray() : Lab::fourQuestions());
    if (linked)
        QVERIFY(
            QFile::link(target, lab.folder(QStringLiteral("pc1")) + QStringLiteral("/QWST.TVX")));
    lab.append(QStringLiteral("pc1"), nameLine(QStringLiteral("Иванов 7А")) + single(1, true));
    ClassModel model(lab.path());
    model.refresh();
    QCOMPARE(model.text(0, ClassModel::Question), question);
    // The linked file has the very same content as the class's test, so comparing bytes through
    // the link would wrongly give true.
    QCOMPARE(model.runsCurrentTest(0), !linked);
}

void ClassViewTest::damagedLogIsMarked() {
    Lab lab;
    lab.computer(QStringLiteral("pc"));
    lab.append(QStringLiteral("pc"), nameLine(QStringLiteral("Иванов 7А")) + single(1, true));
    // A live holder keeps the row at "отвечает" from the first look on; without the lock it would
    // read "прервано" at once. So the mark is the only thing that changes below.
    writeLock(lab.folder(QStringLiteral("pc")), lockfile::thisHost(), ::getpid(), 1);
    ClassModel model(lab.path());
    model.refresh();
    QCOMPARE(model.text(0, ClassModel::State), QStringLiteral("отвечает"));
    lab.append(QStringLiteral("pc"), "\x01\x02 garbage\r\n");
    model.refresh();
    // The mark is in the cell itself, not only in its tooltip; the state stays the same.
    QCOMPARE(model.text(0, ClassModel::State), QStringLiteral("отвечает ⚠"));
    QCOMPARE(model.rowState(0), ClassModel::RowState::Answering);
    QVERIFY(model.problem(0).contains(QStringLiteral("не по форме журнала: 1")));
}

void ClassViewTest::logTimeInTheFuture() {
    // A file server whose clock is a day ahead of this computer's.
    Lab lab;
    lab.computer(QStringLiteral("pc"));
    lab.append(QStringLiteral("pc"), nameLine(QStringLiteral("Иванов 7А")) + single(1, true));
    dateFile(lab.log(QStringLiteral("pc")), 86400);
    ClassModel model(lab.path());
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    model.setClock([&now] { return now; });
    model.refresh();
    // The file's date is a day ahead, which would make its age negative. Such an age is shown as
    // just now.
    QCOMPARE(model.text(0, ClassModel::Updated), QStringLiteral("только что"));
    // No program holds the computer: a time ahead of now keeps nobody answering.
    QCOMPARE(model.text(0, ClassModel::State), QStringLiteral("прервано"));
    now += 141 * 1000;
    model.refresh();
    // The age counts from the first look: the file's own date is still almost a day ahead, yet 141
    // seconds are shown.
    QCOMPARE(model.text(0, ClassModel::Updated), ClassModel::ago(141 * 1000));
    QCOMPARE(model.text(0, ClassModel::State), QStringLiteral("прервано"));
}

void ClassViewTest::longLineIsCut() {
    Lab lab;
    lab.computer(QStringLiteral("pc"));
    LogTail tail(QFile::encodeName(lab.log(QStringLiteral("pc"))).toStdString());
    Lines lines;
    lab.append(QStringLiteral("pc"), nameLine(QStringLiteral("Аня")));
    tail.look(lines);
    // A megabyte without a line end, in pieces, then its end and a line of the log.
    for (int i = 0; i < 16; ++i) {
        lab.append(QStringLiteral("pc"), QByteArray(64 * 1024, 'x'));
        tail.look(lines);
    }
    lab.append(QStringLiteral("pc"), "\r\n" + single(1, true));
    tail.look(lines);
    // Four lines in all: the name, the cut line and the two lines of the check. The long line is
    // handed on once, although 16 looks passed while it grew.
    QCOMPARE(lines.said.size(), 4);
    // Only the first kMaxLine characters are kept of the 16 x 64 KiB = 1 MiB. The lines after it
    // must come out whole, as the next comparison shows.
    QCOMPARE(lines.said[1], QStringLiteral("[cut]") + QString(qsizetype(LogTail::kMaxLine), u'x'));
    QCOMPARE(lines.said[2], QStringLiteral("  Вопрос №1   Тип:2"));
}

void ClassViewTest::replacedLogStaysWatched() {
    Lab lab;
    lab.computer(QStringLiteral("pc1"));
    lab.append(QStringLiteral("pc1"), nameLine(QStringLiteral("Иванов 7А")));
    ClassModel model(lab.path());
    // Notifications alone: the poll comes too late to matter.
    LabWatch watch(model, {600000, true});
    watch.start();
    QCOMPARE(model.text(0, ClassModel::Pupil), QStringLiteral("Иванов 7А"));
    // The log is replaced by a rename while the old one is still open (a program still holds
    // it), so the old file lives on unnamed and its watch never ends by itself.
    const QString log = lab.log(QStringLiteral("pc1"));
    QFile old(log);
    QVERIFY(old.open(QIODevice::ReadOnly));
    Lab::write(log + QStringLiteral(".new"), nameLine(QStringLiteral("Петров 7Б")));
    QVERIFY(::rename(QFile::encodeName(log + QStringLiteral(".new")).constData(),
                     QFile::encodeName(log).constData()) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(model.text(0, ClassModel::Pupil), QStringLiteral("Петров 7Б"), 3000);
    // Lines added to the new file come by its own notice.
    for (int q = 1; q <= 2; ++q) {
        lab.append(QStringLiteral("pc1"), single(q, true));
        QTRY_COMPARE_WITH_TIMEOUT(model.text(0, ClassModel::Question),
                                  QStringLiteral("%1 из 4").arg(q), 3000);
    }
}

// A log replaced by a symbolic link during the lesson: the row is refused, and the system is not
// asked to watch where the link leads.
void ClassViewTest::logReplacedByLinkIsNotWatched_data() {
    QTest::addColumn<bool>("renamed"); // a link renamed over the log, else the log removed first
    QTest::newRow("a link renamed over the log") << true;
    QTest::newRow("the log removed, a link made in its place") << false;
}

void ClassViewTest::logReplacedByLinkIsNotWatched() {
    QFETCH(bool, renamed);
    Lab lab;
    lab.computer(QStringLiteral("pc1"));
    lab.append(QStringLiteral("pc1"), nameLine(QStringLiteral("Иванов 7А")));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("PROFILE.pro"));
    Lab::write(target, nameLine(QStringLiteral("Чужой")));
    ClassModel model(lab.path());
    // Notifications alone: the poll comes too late to matter.
    LabWatch watch(model, {600000, true});
    watch.start();
    const QString log = lab.log(QStringLiteral("pc1"));
    // Without this check, not finding the path at the end would prove nothing, as it might never
    // have been watched.
    QVERIFY(watch.watchedPaths().contains(log));
    if (renamed) {
        QVERIFY(QFile::link(target, log + QStringLiteral(".new")));
        QVERIFY(::rename(QFile::encodeName(log + QStringLiteral(".new")).constData(),
                         QFile::encodeName(log).constData()) == 0);
    } else {
        QVERIFY(QFile::remove(log));
        QVERIFY(QFile::link(target, log));
    }
    QTRY_COMPARE_WITH_TIMEOUT(model.rowState(0), ClassModel::RowState::Refused, 3000);
    // Notices still on their way are handled too.
    QTest::qWait(200);
    // Asked after the wait, because a late notice about the old log could make the watch take up
    // the path again when it already leads elsewhere.
    QVERIFY2(!watch.watchedPaths().contains(log), qPrintable(watch.watchedPaths().join(u' ')));
    QCOMPARE(model.text(0, ClassModel::Pupil), QString());
}

void ClassViewTest::detailsReadOnlyWhatWasAdded() {
    // A year of earlier pupils, then the latest, who ends, starts again and answers on.
    Lab lab;
    lab.computer(QStringLiteral("pc"));
    QByteArray year;
    for (int i = 0; year.size() < 2 * 1024 * 1024; ++i)
        year += nameLine(QStringLiteral("Ученик %1").arg(i)) + single(1, true) + gradeLine(3);
    lab.append(QStringLiteral("pc"), year + nameLine(QStringLiteral("Последний 9А")) +
                                         single(1, true) + single(2, true) + gradeLine(5) +
                                         single(1, false));
    LogDetails details(QFile::encodeName(lab.log(QStringLiteral("pc"))).toStdString());
    QVERIFY(details.look());
    // The log holds more than 2 MiB of earlier pupils. The details must begin at the latest name
    // line, so that the first line kept is this pupil's name.
    QVERIFY(details.bytesRead() < 16 * 1024);
    QCOMPARE(cp1251::decode(details.lines().front()), QStringLiteral("Имя ученика: Последний 9А"));
    QVERIFY(!details.earlierLinesLeftOut());
    std::vector<Attempt> attempts = details.attempts();
    // One name line gives two attempts: the check of question 1 after the grade begins the second,
    // which is marked as a restart and has no grade yet.
    QCOMPARE(attempts.size(), size_t(2));
    QCOMPARE(attempts[0].pupil, QStringLiteral("Последний 9А"));
    QCOMPARE(attempts[0].points(), 8);
    QCOMPARE(attempts[0].grade.value_or(0), 5);
    QVERIFY(attempts[1].restart);
    QCOMPARE(attempts[1].line, 7); // the restart's first check
    QVERIFY(!attempts[1].grade);
    // Nothing was added since the last look, so this one has no news to report.
    QVERIFY(!details.look());

    // The log then grows by a megabyte of lines and a line of a megabyte: each look reads what
    // was added, and what is kept stays bounded.
    qint64 added = 0;
    for (int piece = 0; piece < 16; ++piece) {
        QByteArray more;
        // Whole checks are added until 64 KiB are passed, so a piece is a little longer than that.
        // The bytes read are therefore compared with its true size.
        while (more.size() < 64 * 1024)
            more += single(2, piece % 2 == 0);
        const qint64 before = details.bytesRead();
        lab.append(QStringLiteral("pc"), more);
        QVERIFY(details.look());
        QCOMPARE(details.bytesRead() - before, more.size());
        added += more.size();
        QVERIFY(details.lines().size() <= LogDetails::kMaxLines);
    }
    lab.append(QStringLiteral("pc"), QByteArray(1024 * 1024, 'x') + "\r\n" + single(3, true));
    details.look();
    QCOMPARE(details.lines().size(), LogDetails::kMaxLines);
    QVERIFY(details.earlierLinesLeftOut());
    size_t longest = 0;
    for (const Bytes& line : details.lines())
        longest = std::max(longest, line.size());
    // The 100 bytes above kMaxLine leave room for the words that mark the line as cut.
    QVERIFY2(longest < LogTail::kMaxLine + 100, qPrintable(QString::number(longest)));
    // Three lines from the end: the long line is followed by the two lines of the check of
    // question 3.
    QVERIFY(cp1251::decode(details.lines()[details.lines().size() - 3])
                .contains(QStringLiteral("обрезана")));
    // The restart is still the latest attempt, its line moved with the lines dropped.
    attempts = details.attempts();
    QVERIFY(!attempts.empty());
    QVERIFY(attempts.back().restart);
    QCOMPARE(attempts.back().line, 1);
    // The check added last must be the last one in the attempt, even after earlier lines were
    // dropped and a cut line came in between.
    QCOMPARE(attempts.back().beforeGrade.back().number, 3);
}

void ClassViewTest::badLabFolder_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said"); // a piece of the folder's problem
    QTest::newRow("missing") << QStringLiteral("missing")
                             << QStringLiteral("не найдена: её нет или общая папка не подключена");
    QTest::newRow("a file") << QStringLiteral("file") << QStringLiteral("не папка");
    QTest::newRow("unreadable") << QStringLiteral("unreadable") << QStringLiteral("не читается");
}

void ClassViewTest::badLabFolder() {
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QTemporaryDir tmp;
    QString folder = tmp.filePath(QStringLiteral("class"));
    if (kind == QLatin1String("file")) {
        Lab::write(folder, "x");
    } else if (kind == QLatin1String("unreadable")) {
        if (::geteuid() == 0)
            QSKIP("the superuser reads every folder");
        // A computer's folder is put inside, so what cannot be read is a folder with content and
        // not just an empty one.
        QDir().mkpath(folder + QStringLiteral("/pc1"));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0) == 0);
    }
    ClassModel model(folder);
    // A problem with the folder counts as a change, so whoever shows the model learns that there
    // is something to redraw.
    QVERIFY(model.refresh());
    QVERIFY(model.folderProblem().contains(folder));
    QVERIFY2(model.folderProblem().contains(said), qPrintable(model.folderProblem()));
    QCOMPARE(model.rowCount(), 0);
    if (kind == QLatin1String("unreadable"))
        ::chmod(QFile::encodeName(folder).constData(), 0700);

    // The printed table says the same, and fails.
    QProcess p;
    p.start(QStringLiteral(CLASS_PATH), {folder, QStringLiteral("--print")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardOutput().isEmpty());
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(folder));
}

void ClassViewTest::pipeAsLog() {
    Lab lab;
    lab.computer(QStringLiteral("ok"));
    QDir().mkpath(lab.folder(QStringLiteral("pipe")));
    QVERIFY(::mkfifo(QFile::encodeName(lab.log(QStringLiteral("pipe"))).constData(), 0600) == 0);
    ClassModel model(lab.path());
    model.refresh(); // no writer ever opens the pipe: a reader that opened it would wait forever
    QCOMPARE(model.rowCount(), 2);
    const int row = model.rowOf(QStringLiteral("pipe"));
    // The pipe still has its row, as a computer without a pupil, and the reason goes to its
    // problem. The computer beside it must be read as usual.
    QCOMPARE(model.text(row, ClassModel::State), QStringLiteral("нет ученика"));
    QVERIFY(model.problem(row).contains(QStringLiteral("не обычный файл")));
    QVERIFY(model.problem(model.rowOf(QStringLiteral("ok"))).isEmpty());
}

void ClassViewTest::folderWithoutLogIsNoComputer() {
    Lab lab;
    lab.computer(QStringLiteral("pc1"));
    QDir().mkpath(lab.folder(QStringLiteral("pictures")));
    ClassModel model(lab.path());
    model.refresh();
    QCOMPARE(model.rowCount(), 1);
    // A folder without a log is not dropped silently; it is listed here, so that it can be told
    // apart from a missing one.
    QCOMPARE(model.otherFolders(), QStringList{QStringLiteral("pictures")});
    // The program's first start on a new computer makes its folder and log.
    lab.computer(QStringLiteral("pc10"));
    lab.computer(QStringLiteral("pc2"));
    model.refresh();
    QCOMPARE(model.computerName(0), QStringLiteral("pc1"));
    // The number in the name counts as a number: compared letter by letter, pc10 would stand
    // before pc2.
    QCOMPARE(model.computerName(1), QStringLiteral("pc2"));
    QCOMPARE(model.computerName(2), QStringLiteral("pc10"));
    // A computer folder whose log is deleted leaves the table.
    QVERIFY(QFile::remove(lab.log(QStringLiteral("pc2"))));
    model.refresh();
    QCOMPARE(model.rowCount(), 2);
    // The folder pc2 is still there and has only lost its log, so it moves from the table to the
    // list of other folders.
    QCOMPARE(model.otherFolders(),
             (QStringList{QStringLiteral("pc2"), QStringLiteral("pictures")}));
}

void ClassViewTest::clearedLogStartsOver() {
    Lab lab;
    lab.computer(QStringLiteral("pc"));
    lab.append(QStringLiteral("pc"), nameLine(QStringLiteral("Иванов 7А")) + single(1, true) +
                                         single(2, true) + gradeLine(5));
    ClassModel model(lab.path());
    model.refresh();
    QCOMPARE(model.text(0, ClassModel::State), QStringLiteral("закончил"));
    Lab::write(lab.log(QStringLiteral("pc")), {}); // the teacher clears the log
    model.refresh();
    QCOMPARE(model.text(0, ClassModel::State), QStringLiteral("нет ученика"));
    QCOMPARE(model.text(0, ClassModel::Grade), QString());
    lab.append(QStringLiteral("pc"), nameLine(QStringLiteral("Петров 7Б")));
    model.refresh();
    QCOMPARE(model.text(0, ClassModel::Pupil), QStringLiteral("Петров 7Б"));
    // A pupil who has just signed in has 0 points: neither the 8 of the pupil before nor the empty
    // cell of a computer nobody uses.
    QCOMPARE(model.text(0, ClassModel::Points), QStringLiteral("0"));
}

void ClassViewTest::readingNeverBlocksTheProgramsOpen() {
    Lab lab;
    lab.computer(QStringLiteral("pc"));
    const std::string log = QFile::encodeName(lab.log(QStringLiteral("pc"))).toStdString();
    ClassModel model(lab.path());
    // The program holds its log exclusively, and the window reads it all the same.
    {
        // Lives only in this block. Its end gives up the hold on the log, which the open at the
        // end of the test needs.
        FileHandle program;
        program.openForAppending(log);
        const QByteArray line = nameLine(QStringLiteral("Иванов 7А"));
        program.write(line.constData(), static_cast<size_t>(line.size()));
        model.refresh();
        QCOMPARE(model.text(0, ClassModel::Pupil), QStringLiteral("Иванов 7А"));
    }
    // Once the window has read the log, the program's next start holds it again at once.
    model.refresh();
    FileHandle nextStart;
    // An empty text means that nothing was thrown. If the model kept a hold on the log after
    // reading it, this open would be refused.
    QCOMPARE(failureOf([&] { nextStart.openForAppending(log); }), QString());
}

void ClassViewTest::classTest_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("placed");
    // When a test is refused, the function returns before the number of questions is compared, so
    // the 0 in those rows is never checked.
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("said"); // a piece of the messages
    QTest::newRow("question file")
        << QStringLiteral("QWST.TVX") << Lab::fourQuestions() << true << 4 << QString();
    QTest::newRow("GIFT bank") << QStringLiteral("bank.gift")
                               << QByteArray("::q1:: Столица Франции? {=Париж ~Рим ~Мадрид "
                                             "~Берлин}\n\n::q2:: 2+2 {=4}\n")
                               << true << 2 << QString();
    QTest::newRow("Aiken bank") << QStringLiteral("bank.txt")
                                << QByteArray("Столица Италии?\nA) Париж\nB) Рим\nC) Мадрид\n"
                                              "D) Берлин\nANSWER: B\n")
                                << true << 1 << QString();
    // The bank has two questions, and the essay cannot be taken over. The other one is still
    // placed, so the count is 1, and the message has to name what was left out.
    QTest::newRow("Moodle XML bank")
        << QStringLiteral("bank.xml")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n"
                      "<question type=\"shortanswer\"><questiontext format=\"plain_text\">"
                      "<text>Столица России?</text></questiontext>"
                      "<answer fraction=\"100\"><text>Москва</text></answer></question>\n"
                      "<question type=\"essay\"><questiontext format=\"plain_text\">"
                      "<text>Опишите Москву</text></questiontext></question>\n</quiz>\n")
        << true << 1 << QStringLiteral("эссе");
    // Unlike a bank with one unsuitable question, a question file with an error is refused as a
    // whole.
    QTest::newRow("question file with errors")
        << QStringLiteral("bad.TVX") << QByteArray("STYLE 1\r\n#\r\nQWST:\r\nвопрос\r\n") << false
        << 0 << QStringLiteral("ошибка");
    QTest::newRow("bank with no question it can take")
        << QStringLiteral("empty.gift") << QByteArray("// only a comment {\n") << false << 0
        << QString();
}

void ClassViewTest::classTest() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(bool, placed);
    QFETCH(int, questions);
    QFETCH(QString, said);
    Lab lab;
    QTemporaryDir source;
    const QString file = source.filePath(fileName);
    Lab::write(file, content);
    // The teacher's own settings stay; the pictures come from the sample.
    Lab::write(lab.dir.filePath(QStringLiteral("conf.cfg")), "own\r\n");
    const QString old = QStringLiteral("old test");
    Lab::write(lab.dir.filePath(QStringLiteral("QWST.TVX")), old.toUtf8());

    const ClassTestResult r = putClassTest(file, lab.path(), qEnvironmentVariable("ASSETS_DIR"));
    QCOMPARE(r.placed, placed);
    if (!said.isEmpty())
        QVERIFY2(r.messages.join(QLatin1Char('\n')).contains(said),
                 qPrintable(r.messages.join(QLatin1Char('\n'))));
    QFile placedFile(lab.dir.filePath(QStringLiteral("QWST.TVX")));
    QVERIFY(placedFile.open(QIODevice::ReadOnly));
    const QByteArray now = placedFile.readAll();
    // A refusal leaves the class folder as it was: the old test byte for byte and no pictures
    // added. It must give at least one message, so that the teacher learns why.
    if (!placed) {
        QCOMPARE(now, old.toUtf8());
        QVERIFY(!QFile::exists(lab.dir.filePath(QStringLiteral("start.bmp"))));
        QVERIFY(!r.messages.isEmpty());
        return;
    }
    QVERIFY2(!r.messages.join(QLatin1Char('\n')).contains(QStringLiteral("не записан")),
             qPrintable(r.messages.join(QLatin1Char('\n'))));
    // The placed file goes through the checker for question files, so a bank in any of the formats
    // has to come out as a file without complaints and with the expected number of questions.
    const FileCheck check = checkQuestionBytes(now);
    QCOMPARE(check.exitStatus(), FileCheck::Status::Clean);
    QCOMPARE(check.questionCount, questions);
    // Only what was missing is added and named. conf.cfg was there already, so it is not in the
    // list, and its content is compared next.
    QCOMPARE(r.added, (QStringList{QStringLiteral("start.bmp"), QStringLiteral("then.bmp")}));
    QFile conf(lab.dir.filePath(QStringLiteral("conf.cfg")));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QCOMPARE(conf.readAll(), QByteArray("own\r\n"));
    QCOMPARE(QFileInfo(lab.dir.filePath(QStringLiteral("start.bmp"))).size(),
             assetBytes("start.bmp").size());
}

void ClassViewTest::newTestShowsPerComputer() {
    Lab lab;
    lab.computer(QStringLiteral("pc1"));
    lab.computer(QStringLiteral("pc2"));
    Lab::write(lab.dir.filePath(QStringLiteral("QWST.TVX")), Lab::fourQuestions());
    ClassModel model(lab.path());
    model.refresh();
    // Both computers hold the same bytes as the class folder's test, so both count as running it.
    QCOMPARE(model.runningCurrentTest(), 2);
    // A new test in the lab folder; pc2's program starts again and takes it.
    QTemporaryDir source;
    const QString bank = source.filePath(QStringLiteral("new.gift"));
    Lab::write(bank, "::q:: Столица Франции? {=Париж ~Рим ~Мадрид ~Берлин}\n");
    QVERIFY(putClassTest(bank, lab.path(), qEnvironmentVariable("ASSETS_DIR")).placed);
    model.refresh();
    QCOMPARE(model.runningCurrentTest(), 0);
    // QFile::copy does not overwrite, so the old copy has to go first.
    QVERIFY(QFile::remove(lab.folder(QStringLiteral("pc2")) + QStringLiteral("/QWST.TVX")));
    QVERIFY(QFile::copy(lab.dir.filePath(QStringLiteral("QWST.TVX")),
                        lab.folder(QStringLiteral("pc2")) + QStringLiteral("/QWST.TVX")));
    lab.append(QStringLiteral("pc2"), nameLine(QStringLiteral("Иванов")));
    model.refresh();
    QVERIFY(!model.runsCurrentTest(model.rowOf(QStringLiteral("pc1"))));
    QVERIFY(model.runsCurrentTest(model.rowOf(QStringLiteral("pc2"))));
    // The total is 1 because pc2's new copy has a single question, and nothing is answered yet.
    // pc1 still has the old test and no pupil, so its cell stays empty.
    QCOMPARE(model.text(model.rowOf(QStringLiteral("pc2")), ClassModel::Question),
             QStringLiteral("0 из 1"));
    QCOMPARE(model.text(model.rowOf(QStringLiteral("pc1")), ClassModel::Question), QString());
}

void ClassViewTest::printedTable() {
    Lab lab;
    lab.computer(QStringLiteral("pc1"));
    lab.computer(QStringLiteral("pc2"));
    lab.computer(QStringLiteral("pc3"));
    lab.append(QStringLiteral("pc1"), nameLine(QStringLiteral("Иванов 7А")) + single(1, true));
    // The pupil on pc1 is still at it: her program keeps its lock.
    writeLock(lab.folder(QStringLiteral("pc1")), lockfile::thisHost(), ::getpid(), 1);
    lab.append(QStringLiteral("pc2"), nameLine(QStringLiteral("Петров 7А")) + single(1, true) +
                                          single(2, false) + gradeLine(3));
    QDir().mkpath(lab.folder(QStringLiteral("pipe")));
    QVERIFY(::mkfifo(QFile::encodeName(lab.log(QStringLiteral("pipe"))).constData(), 0600) == 0);
    // Taken when everything is set up. It is compared only after both the child process and this
    // process's own model have read the folder.
    const QStringList before = snapshot(lab.path());

    QProcess p;
    p.start(QStringLiteral(CLASS_PATH), {lab.path(), QStringLiteral("--print")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0],
             utf8Lines({"Компьютер\tУченик\tВопрос\tБаллы\tОценка\tСостояние\tОбновлено"})[0]);
    // The first six columns are compared. The seventh tells how long ago the log changed and
    // depends on when the test runs.
    QCOMPARE(lines[1].section(QLatin1Char('\t'), 0, 5),
             utf8Lines({"pc1\tИванов 7А\t1 из 4\t4\t\tотвечает"})[0]);
    // pc2 has no lock, yet it is finished and not interrupted: once a grade is there, a missing
    // program no longer matters.
    QCOMPARE(lines[2].section(QLatin1Char('\t'), 0, 5),
             utf8Lines({"pc2\tПетров 7А\t2 из 4\t4\t3\tзакончил"})[0]);
    QCOMPARE(lines[3].section(QLatin1Char('\t'), 0, 5), utf8Lines({"pc3\t\t\t\t\tнет ученика"})[0]);
    QCOMPARE(lines[4].section(QLatin1Char('\t'), 0, 0), QStringLiteral("pipe"));
    // The reason why a row could not be read goes to standard error behind the computer's name, so
    // the table on standard output keeps its columns.
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("pipe: ")));
    // The printed table is the model's.
    ClassModel model(lab.path());
    model.refresh();
    QCOMPARE(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), model.table());
    // Read only: nothing in the lab folder changed.
    QCOMPARE(snapshot(lab.path()), before);
}

void ClassViewTest::windowShowsTheChosenComputer() {
    Lab lab;
    lab.computer(QStringLiteral("pc1"));
    lab.computer(QStringLiteral("pc2"));
    lab.append(QStringLiteral("pc1"), nameLine(QStringLiteral("Иванов 7А")) + single(1, true));
    lab.append(QStringLiteral("pc2"), nameLine(QStringLiteral("Петров 7А")) + single(1, false) +
                                          gradeLine(2) + single(1, true));
    ClassWindow window(lab.path(), qEnvironmentVariable("ASSETS_DIR"), {50, false});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView* table = window.table();
    // The teacher clicks pc2's row.
    const QRect cell = table->visualRect(window.model().index(1, ClassModel::Pupil));
    // visualRect counts from the table's viewport, while the click is sent to the window as a
    // whole, so the point is converted. Sent this way the click has to find its own way to the
    // table, as a real one does.
    const QPoint at = table->viewport()->mapTo(&window, cell.center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(table->currentIndex().row(), 1);
    // pc2's log has a check, a grade and then question 1 again, so the details must show two
    // attempts under one name and nothing of pc1.
    const QString shown = window.details()->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("Компьютер pc2")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Попытка 1: Петров 7А")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Попытка 2: Петров 7А")), qPrintable(shown));
    QVERIFY(!shown.contains(QStringLiteral("Иванов")));
    // A line added on pc2 shows in the details on the next poll.
    lab.append(QStringLiteral("pc2"), single(2, true));
    // pc2's log had no question 2 until now, so these words can only come from the line just
    // added.
    QTRY_VERIFY(window.details()->toPlainText().contains(QStringLiteral("Вопрос №2")));
    // The window only reads: poll rounds and the details leave every file as the pupils left it.
    const QStringList written = snapshot(lab.path());
    // At one poll every 50 ms this leaves time for several rounds. Selecting the other row then
    // has pc1's details read as well before the files are compared.
    QTest::qWait(300);
    table->selectRow(0);
    QTest::qWait(100);
    QCOMPARE(snapshot(lab.path()), written);
}

void ClassViewTest::windowMakesTheReport() {
    Lab lab;
    lab.computer(QStringLiteral("pc1"));
    lab.computer(QStringLiteral("pc2"));
    Lab::write(lab.dir.filePath(QStringLiteral("QWST.TVX")), Lab::fourQuestions());
    lab.append(QStringLiteral("pc1"),
               nameLine(QStringLiteral("Иванов 7А")) + single(1, true) + gradeLine(3));
    lab.append(QStringLiteral("pc2"), nameLine(QStringLiteral("Петров 7А")) + single(1, false));
    QTemporaryDir out;
    const QString folder = out.filePath(QStringLiteral("отчёт"));
    ClassWindow window(lab.path(), qEnvironmentVariable("ASSETS_DIR"), {50, false});
    std::vector<QUrl> opened;
    // Takes the place of opening the page in a browser. The addresses are only collected, and
    // their arrival also tells the test that the report is ready.
    window.setPageOpener([&](const QUrl& page) { opened.push_back(page); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The teacher presses "Отчёт…" and picks a folder.
    QToolButton* button = nullptr;
    // The button has no name to look for, so it is found by its caption; changing the caption in
    // the window means changing it here.
    for (QToolButton* b : window.findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("Отчёт…"))
            button = b;
    QVERIFY(button != nullptr);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      button->mapTo(&window, button->rect().center()));
    QFileDialog* dialog = nullptr;
    // The inner parentheses hold an assignment. Each try searches again, and the dialog found last
    // stays in the variable for the steps below.
    QTRY_VERIFY((dialog = window.findChild<QFileDialog*>()) != nullptr);
    QVERIFY(QDir().mkpath(folder));
    dialog->setDirectory(folder);
    // accept is a protected slot of QFileDialog, so it is invoked by name through the meta-object
    // instead of called.
    QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
    // Wait for this before looking at the files: the page is opened after the report is made, and
    // the checks below read it at once.
    QTRY_COMPARE(opened.size(), size_t(1));
    QCOMPARE(opened[0], QUrl::fromLocalFile(folder + QStringLiteral("/report.html")));
    QVERIFY(QFileInfo(folder + QStringLiteral("/report.html")).size() > 0);
    QFile attempts(folder + QStringLiteral("/attempts.csv"));
    QVERIFY(attempts.open(QIODevice::ReadOnly));
    const QString table = QString::fromUtf8(attempts.readAll());
    QVERIFY2(table.contains(QStringLiteral("Иванов 7А")) && table.contains(QStringLiteral("pc1")),
             qPrintable(table));
    // pc2's attempt has no grade line, and it is listed all the same: the report does not leave
    // out attempts that were not finished.
    QVERIFY(table.contains(QStringLiteral("Петров 7А")));
}

// The window tests need a full QApplication, which this macro creates, unlike the one for tests
// without a GUI.
QTEST_MAIN(ClassViewTest)
#include "tst_classview.moc"
