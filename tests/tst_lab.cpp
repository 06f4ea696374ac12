// A computer of a lab: the class folder shared by the class, the computer's folder inside it,
// the test brought up to date at each start, the log held by one copy and written out as each
// answer is checked. The program's own starts run the real program under the offscreen
// platform; a pupil's steps come from the program of lab_pupil_program.cpp.
#include "Cp1251.h"
#include "Devices.h"
#include "FileHandle.h"
#include "IoError.h"
#include "LabFolder.h"
#include "LockFile.h"
#include "LogWriter.h"
#include "Program.h"
#include "TestSupport.h"
#include "WorkDir.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kTestFiles[] = {"QWST.TVX", "conf.cfg", "start.bmp", "then.bmp"};

// Everything under `root`, each entry with its kind, size, inode, time of change and content:
// two snapshots are equal only when nothing under the root was written, made or taken away.
// `running`: a program runs on a computer's folder under the root, whose lock file (and so
// its folder's time) changes at each renewal; they are left out.
QStringList snapshot(const QString& root, bool running = false) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (running && it.fileName().startsWith(QLatin1String(lockfile::kName)))
            continue;
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            out << path + QStringLiteral(" gone");
            continue;
        }
        QByteArray hash;
        if (S_ISREG(st.st_mode)) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
        }
        out << QStringLiteral("%1 %2 %3 %4 %5.%6 %7")
                   .arg(path)
                   .arg(st.st_mode)
                   .arg(st.st_size)
                   .arg(st.st_ino)
                   .arg(running && S_ISDIR(st.st_mode) ? 0 : st.st_mtim.tv_sec)
                   .arg(running && S_ISDIR(st.st_mode) ? 0 : st.st_mtim.tv_nsec)
                   .arg(QString::fromLatin1(hash));
    }
    out.sort();
    return out;
}

// Gives `path` the time of change of `from`, moved by `seconds`.
void setTime(const QString& path, const QString& from, int seconds) {
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(from).constData(), &info), 0);
    timespec times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_sec += seconds;
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A class folder as a teacher sets it up: the sample test in it, no log.
void fillClassFolder(const QString& folder) {
    for (const char* name : kTestFiles) {
        const QByteArray bytes = assetBytes(name);
        QVERIFY2(!bytes.isEmpty(), name);
        put(QDir(folder).filePath(QString::fromLatin1(name)), bytes);
    }
}

// A test of one question with four options, the first one right.
QByteArray oneQuestionTest(int style, const char* question) {
    return cp1251Text(utf8Lines({style == 1 ? "STYLE 1" : "STYLE 2", "#", "QWST:", question, "END.",
                                 "GOTHIC:", "+", "Да", "-", "Нет", "-", "Не знаю", "-", "Не скажу",
                                 "END.", "EXIT"}));
}

// Whether a process has a handler of its own for a signal (Linux): the program ends in order
// on it.
bool catches(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1) & 1;
    return false;
}

// Whether a process holds a file open (Linux).
bool holds(qint64 pid, const QString& file) {
    const QString target = QFileInfo(file).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
        if (!target.isEmpty() && QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            return true;
    return false;
}

// Whether a program's start on a computer's folder is over: it holds the log, and the test's
// files of the class folder are copied. (The program hears a logout signal from before the
// copy on, so its handler tells nothing of that.)
bool startedOn(const QProcess& program, const QString& classFolder, const QString& computer) {
    if (!holds(program.processId(), QDir(computer).filePath(QStringLiteral("PROFILE.pro"))))
        return false;
    for (const char* file : kTestFiles) {
        const QString name = QString::fromLatin1(file);
        if (bytesOf(QDir(computer).filePath(name)) != bytesOf(QDir(classFolder).filePath(name)))
            return false;
    }
    return true;
}

void start(QProcess& program, const QString& path, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The lab's own code is checked for leaks in this process; the programs are about files.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    program.setProcessEnvironment(env);
    program.start(path, arguments);
}

// Sends a step to the pupil's program and waits for it to be done; returns the number of
// error boxes shown so far, or -1 when the program did not answer.
int pupilStep(QProcess& pupil, const char* step) {
    pupil.write(QByteArray(step) + '\n');
    while (!pupil.canReadLine())
        if (!pupil.waitForReadyRead(20000))
            return -1;
    const QByteArray line = pupil.readLine().trimmed();
    return line.startsWith("done ") ? line.mid(5).toInt() : -1;
}

// Ends a program that runs as the offscreen platform leaves it, with its window or box up, as
// a logout would.
void end(QProcess& program) {
    if (program.state() == QProcess::NotRunning)
        return;
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), SIGTERM), 20000);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished(5000);
    }
}

// Writes a lock file as a program with `holder` would.
void putLock(const QString& path, const lockfile::Holder& holder) {
    put(path, lockfile::format(holder));
}

// The holder the lock file at `path` names, if any.
std::optional<lockfile::Holder> lockAt(const QString& path) {
    return lockfile::parse(bytesOf(path));
}

// A process id that no process has now: that of a child that has ended and been waited for.
qint64 goneProcessId() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child ? child : 0;
}

// The entries of a folder, sorted.
QStringList entriesOf(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

class LabTest : public QObject {
    Q_OBJECT
private slots:
    void startOptions_data();
    void startOptions();
    void computerNames_data();
    void computerNames();
    void testBroughtUpToDate_data();
    void testBroughtUpToDate();
    void refusedStartWritesNothing_data();
    void refusedStartWritesNothing();
    void logHeldFromStart();
    void heldLogOnATerminal();
    void firstStartOfTheRealProgram_data();
    void firstStartOfTheRealProgram();
    void secondCopyIsRefused();
    void refusedRealStartWritesNothing_data();
    void refusedRealStartWritesNothing();
    void newTestReachesTheNextStartOnly();
    void logOnDiskAtEachCheckedQuestion_data();
    void logOnDiskAtEachCheckedQuestion();
    void lockFileKeepsOtherClientsOut_data();
    void lockFileKeepsOtherClientsOut();
    void lockFileRenewedAndRemovedAtEachEnd_data();
    void lockFileRenewedAndRemovedAtEachEnd();
    void linksAreNotFollowed_data();
    void linksAreNotFollowed();
    void logSwappedForALinkAfterTheCheck();
    void logGoneMidTest_data();
    void logGoneMidTest();
    void copyWhereTimesKeepSecondsOnly_data();
    void copyWhereTimesKeepSecondsOnly();
    void copiesReadableByTheTeacher_data();
    void copiesReadableByTheTeacher();
    void interruptedCopyLeavesNothing_data();
    void interruptedCopyLeavesNothing();
    void signalDuringTheCopyLeavesNothing();
    void waitsForTheTeachersTest_data();
    void waitsForTheTeachersTest();
};

void LabTest::startOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("lab");
    QTest::addColumn<QString>("labFolder");
    QTest::addColumn<QString>("computer"); // "-" where none is given
    QTest::addColumn<QStringList>("ignored");
    const QString here = QDir::currentPath();
    const auto args = [](std::initializer_list<const char*> list) { return utf8Lines(list); };
    QTest::newRow("class folder") << args({"--lab", "/srv/lab"}) << true
                                  << QStringLiteral("/srv/lab") << QStringLiteral("-")
                                  << QStringList();
    QTest::newRow("after an equals sign, with a name")
        << args({"--lab=/srv/lab", "--computer", "ПК-7"}) << true << QStringLiteral("/srv/lab")
        << QStringLiteral("ПК-7") << QStringList();
    QTest::newRow("name first") << args({"--computer=PC1", "--lab", "/srv/lab"}) << true
                                << QStringLiteral("/srv/lab") << QStringLiteral("PC1")
                                << QStringList();
    QTest::newRow("relative class folder")
        << args({"--lab", "lab"}) << true << QDir(here).filePath(QStringLiteral("lab"))
        << QStringLiteral("-") << QStringList();
    QTest::newRow("empty class folder")
        << args({"--lab="}) << true << QString() << QStringLiteral("-") << QStringList();
    QTest::newRow("empty name") << args({"--lab", "/srv/lab", "--computer="}) << true
                                << QStringLiteral("/srv/lab") << QString() << QStringList();
    QTest::newRow("a name without a class folder")
        << args({"--computer", "PC1", "x.doc"}) << false << QString() << QStringLiteral("-")
        << args({"x.doc", "--computer", "PC1"});
    QTest::newRow("class folder without its folder")
        << args({"--lab"}) << false << QString() << QStringLiteral("-") << args({"--lab"});
}

void LabTest::startOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, lab);
    QFETCH(QString, labFolder);
    QFETCH(QString, computer);
    QFETCH(QStringList, ignored);
    const StartOptions options =
        parseStartOptions(QStringList{QStringLiteral("knowledge_check")} + arguments);
    QCOMPARE(options.lab, lab);
    QCOMPARE(options.labFolder, labFolder);
    QCOMPARE(options.computerGiven, computer != QStringLiteral("-"));
    QCOMPARE(options.computer, computer == QStringLiteral("-") ? QString() : computer);
    QCOMPARE(options.ignored, ignored);
    QCOMPARE(options.folder, QDir::currentPath());
}

void LabTest::computerNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // what the error box says; "" for a good name
    const QString unusable = QStringLiteral("Имя компьютера \"%1\" не годится в имя папки");
    const auto good = [](const char* name) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString();
    };
    good("PC-01");
    good("Кабинет 5, место 3");
    good("pc1.school.local");
    good("...");
    QTest::newRow("empty") << QString() << QStringLiteral("Имя компьютера не задано");
    for (const char* name : {".", ".."})
        QTest::newRow(name) << QString::fromLatin1(name) << unusable.arg(QLatin1String(name));
    const std::pair<const char*, const char*> withSign[] = {
        {"../PC1", "/"}, {"/tmp", "/"}, {"a\\..\\..\\b", "\\"}, {"C:PC1", ":"}};
    for (const auto& [name, sign] : withSign)
        QTest::newRow(name)
            << QString::fromLatin1(name)
            << unusable.arg(QLatin1String(name)) +
                   QStringLiteral(": в нём есть знак \"%1\"").arg(QLatin1String(sign));
    QTest::newRow("line break") << QStringLiteral("PC\n1")
                                << QStringLiteral("Имя компьютера не годится в имя папки: в "
                                                  "нём есть управляющий знак");
}

// A name that would lead the computer's folder out of the class folder, or is no name, is
// refused before anything is written; any other is a folder of the class folder.
void LabTest::computerNames() {
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QCOMPARE(LabFolder::nameProblem(name), refusal);
    WorkDir root;
    const QString classFolder = root.path("lab/class");
    QVERIFY(QDir().mkpath(classFolder));
    fillClassFolder(classFolder);
    const QStringList before = snapshot(root.folderPath());
    LabFolder lab(classFolder, name);
    LogWriter log;
    QCOMPARE(lab.open(log), refusal);
    QCOMPARE(log.isOpen(), refusal.isEmpty());
    if (!refusal.isEmpty()) {
        QCOMPARE(snapshot(root.folderPath()), before);
        return;
    }
    log.close_log();
    QCOMPARE(QFileInfo(lab.computerFolder()).dir().absolutePath(),
             QFileInfo(classFolder).absoluteFilePath());
    QCOMPARE(QFileInfo(lab.computerFolder()).fileName(), name);
    QCOMPARE(bytesOf(QDir(lab.computerFolder()).filePath(QStringLiteral("PROFILE.pro"))),
             QByteArray());
}

void LabTest::testBroughtUpToDate_data() {
    QTest::addColumn<QString>("file");
    // "<missing>" for no file, "<pipe>" and "<folder>" for what is no file to copy
    QTest::addColumn<QByteArray>("inClass");
    QTest::addColumn<QByteArray>("onComputer");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("failure"); // the start of the box's text; "" for none
    // The computer's copy has the size and time of change of the class folder's file, as one
    // this program copied; otherwise its time is older.
    QTest::addColumn<bool>("sameTime");
    const QByteArray none("<missing>");
    const QByteArray missing("<missing>");
    const QString unreadable = QStringLiteral("Нельзя прочитать файл");
    QTest::newRow("new") << "QWST.TVX" << QByteArray("A") << none << QByteArray("A") << QString()
                         << false;
    QTest::newRow("same") << "QWST.TVX" << QByteArray("A") << QByteArray("A") << QByteArray("A")
                          << QString() << false;
    QTest::newRow("changed") << "conf.cfg" << QByteArray("but2=1") << QByteArray("close;")
                             << QByteArray("but2=1") << QString() << false;
    QTest::newRow("same size, other bytes") << "start.bmp" << QByteArray("AB") << QByteArray("BA")
                                            << QByteArray("AB") << QString() << false;
    QTest::newRow("shorter") << "then.bmp" << QByteArray("A") << QByteArray("AB") << QByteArray("A")
                             << QString() << false;
    QTest::newRow("empty") << "QWST.TVX" << QByteArray("") << QByteArray("AB") << QByteArray("")
                           << QString() << false;
    QTest::newRow("a megabyte and a byte") << "Venom.wmv" << QByteArray((1 << 20) + 1, 'v')
                                           << QByteArray((1 << 20) + 1, 'v').append('w')
                                           << QByteArray((1 << 20) + 1, 'v') << QString() << false;
    QTest::newRow("last byte of a megabyte differs")
        << "Venom.wmv" << QByteArray((1 << 20) + 1, 'v') << QByteArray(1 << 20, 'v').append('w')
        << QByteArray((1 << 20) + 1, 'v') << QString() << false;
    QTest::newRow("clip taken away")
        << "Venom.wmv" << none << QByteArray("clip") << missing << QString() << false;
    QTest::newRow("in neither") << "Venom.wmv" << none << none << missing << QString() << false;
    QTest::newRow("named pipe in the class folder")
        << "QWST.TVX" << QByteArray("<pipe>") << QByteArray("A") << QByteArray("A") << unreadable
        << false;
    QTest::newRow("folder in the class folder")
        << "QWST.TVX" << QByteArray("<folder>") << QByteArray("A") << QByteArray("A") << unreadable
        << false;
    QTest::newRow("same size and time, other bytes: taken as copied")
        << "QWST.TVX" << QByteArray("AB") << QByteArray("BA") << QByteArray("BA") << QString()
        << true;
    QTest::newRow("same time, other size") << "QWST.TVX" << QByteArray("ABC") << QByteArray("BA")
                                           << QByteArray("ABC") << QString() << true;
}

// Each start takes the files of the test that differ from the class folder, whole; the others
// are left as they are. A file that cannot be read stops the start before anything changes.
void LabTest::testBroughtUpToDate() {
    QFETCH(QString, file);
    QFETCH(QByteArray, inClass);
    QFETCH(QByteArray, onComputer);
    QFETCH(QByteArray, after);
    QFETCH(QString, failure);
    QFETCH(bool, sameTime);
    WorkDir classFolder;
    const QString computer = classFolder.path("PC1");
    QVERIFY(QDir().mkpath(computer));
    put(QDir(computer).filePath(QStringLiteral("PROFILE.pro")), QByteArray());
    const QString source = classFolder.path(file);
    const QString target = QDir(computer).filePath(file);
    if (inClass == "<pipe>")
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    else if (inClass == "<folder>")
        QVERIFY(QDir().mkdir(source));
    else if (inClass != "<missing>")
        put(source, inClass);
    // The computer's other files are copies of the class folder's, as an earlier start made
    // them.
    for (const char* other : {"QWST.TVX", "conf.cfg"}) {
        if (QString::fromLatin1(other) == file)
            continue;
        put(classFolder.path(other), other);
        put(QDir(computer).filePath(QString::fromLatin1(other)), other);
        setTime(QDir(computer).filePath(QString::fromLatin1(other)), classFolder.path(other), 0);
    }
    QFile old(target);
    if (onComputer != "<missing>") {
        put(target, onComputer);
        QVERIFY(old.open(QIODevice::ReadOnly));
    }
    if (onComputer != "<missing>" && inClass != "<missing>") {
        setTime(target, source, sameTime ? 0 : -10);
    }
    const QStringList before = snapshot(computer);

    LogWriter log;
    const QString text = LabFolder(classFolder.folderPath(), QStringLiteral("PC1")).open(log);
    QVERIFY2(failure.isEmpty() ? text.isEmpty() : text.startsWith(failure), qPrintable(text));
    QCOMPARE(log.isOpen(), failure.isEmpty());
    QCOMPARE(bytesOf(target), after);
    const QStringList now = snapshot(computer);
    if (!failure.isEmpty()) {
        QCOMPARE(now, before);
        return;
    }
    const auto entry = [](const QStringList& all, const QString& path) {
        return all.filter(path + u' ').value(0);
    };
    for (const char* other : {"QWST.TVX", "conf.cfg", "PROFILE.pro"}) {
        const QString path = QDir(computer).filePath(QString::fromLatin1(other));
        if (QString::fromLatin1(other) != file)
            QCOMPARE(entry(now, path), entry(before, path));
    }
    // A copy that was the same is the same file still: never rewritten.
    const auto inode = [](const QString& line) { return line.section(u' ', -3, -3); };
    if (after == onComputer)
        QCOMPARE(inode(entry(now, target)), inode(entry(before, target)));
    // A copy bears its source's time of change, by which the next start knows it; so does one
    // that was the same under another time.
    if (after != "<missing>") {
        struct stat a {};
        struct stat b {};
        QCOMPARE(::stat(QFile::encodeName(source).constData(), &a), 0);
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &b), 0);
        QCOMPARE(b.st_mtim.tv_sec, a.st_mtim.tv_sec);
        QCOMPARE(b.st_mtim.tv_nsec, a.st_mtim.tv_nsec);
    }
    // Written whole: one who had the old copy open still reads it all.
    if (old.isOpen() && after != onComputer)
        QCOMPARE(old.readAll(), onComputer);
    // No file made but the copy, none left behind.
    const auto present = [](const QByteArray& bytes) { return bytes == "<missing>" ? 0 : 1; };
    QCOMPARE(QDir(computer).entryList(QDir::Files | QDir::Hidden).size(),
             before.size() + present(after) - present(onComputer));
}

void LabTest::refusedStartWritesNothing_data() {
    QTest::addColumn<QString>("classFolder"); // below the test's root
    QTest::addColumn<QString>("refusal");     // the box's text, "%1" for the class folder's path
    QTest::newRow("class folder missing")
        << QStringLiteral("lab/none") << QStringLiteral("Папка класса \"%1\" не найдена");
    QTest::newRow("missing folder on the way")
        << QStringLiteral("none/lab") << QStringLiteral("Папка класса \"%1\" не найдена");
    QTest::newRow("class folder is a file")
        << QStringLiteral("lab/file")
        << QStringLiteral("Папка класса \"%1\" не найдена: это файл, а не папка");
    QTest::newRow("a file on the way")
        << QStringLiteral("lab/file/lab") << QStringLiteral("Папка класса \"%1\" не найдена");
    QTest::newRow("class folder not given")
        << QString() << QStringLiteral("Папка класса не задана");
}

void LabTest::refusedStartWritesNothing() {
    QFETCH(QString, classFolder);
    QFETCH(QString, refusal);
    WorkDir root;
    QVERIFY(QDir().mkpath(root.path("lab")));
    put(root.path("lab/file"), "x");
    const QString path = classFolder.isEmpty() ? QString() : root.path(classFolder);
    const QStringList before = snapshot(root.folderPath());
    LogWriter log;
    QCOMPARE(LabFolder(path, QStringLiteral("PC1")).open(log),
             refusal.contains(QLatin1String("%1")) ? refusal.arg(path) : refusal);
    QVERIFY(!log.isOpen());
    QCOMPARE(snapshot(root.folderPath()), before);
}

// The log is held from the start, and the sign-in's open goes on with it: lines are written
// out as each entry ends, the same bytes as ever, a last line without its end finished first.
void LabTest::logHeldFromStart() {
    WorkDir classFolder;
    const QString computer = classFolder.path("PC1");
    QVERIFY(QDir().mkpath(computer));
    const QString logPath = QDir(computer).filePath(QStringLiteral("PROFILE.pro"));
    put(logPath, "old line");
    LogWriter log;
    QCOMPARE(LabFolder(classFolder.folderPath(), QStringLiteral("PC1")).open(log), QString());
    QVERIFY(log.isOpen());
    // Another writer (another copy) is refused while the program runs.
    FileHandle other;
    const auto refused = thrownBy<IoError>([&] { other.openForAppending(logPath.toStdString()); });
    QVERIFY(refused);
    QCOMPARE(refused->code(), IoError::kAccessDenied);
    QCOMPARE(bytesOf(logPath), QByteArray("old line"));

    // Each entry written out reaches the disk as well (its data synced), once.
    const unsigned long long syncs = FileHandle::dataSyncs();
    log.open_log(QFile::encodeName(logPath).toStdString());
    log.log_line("name");
    QCOMPARE(bytesOf(logPath), QByteArray("old line"));
    log.endOfEntry();
    QCOMPARE(bytesOf(logPath), QByteArray("old line\r\nname\r\n"));
    QCOMPARE(FileHandle::dataSyncs(), syncs + 1);
    log.log_line("a");
    log.log_line("b");
    QCOMPARE(bytesOf(logPath), QByteArray("old line\r\nname\r\n"));
    log.endOfEntry();
    QCOMPARE(bytesOf(logPath), QByteArray("old line\r\nname\r\na\r\nb\r\n"));
    QCOMPARE(FileHandle::dataSyncs(), syncs + 2);
    log.close_log();

    // A log opened the usual way keeps its lines in the buffer at the end of an entry.
    log.open_log(QFile::encodeName(logPath).toStdString());
    log.log_line("c");
    log.endOfEntry();
    QCOMPARE(bytesOf(logPath), QByteArray("old line\r\nname\r\na\r\nb\r\n"));
    QCOMPARE(FileHandle::dataSyncs(), syncs + 2);
    log.close_log();
    QCOMPARE(bytesOf(logPath), QByteArray("old line\r\nname\r\na\r\nb\r\nc\r\n"));
}

// A held log that no disk lies under (here a terminal) takes each entry as it ends all the
// same: only the disk's part is left out.
void LabTest::heldLogOnATerminal() {
    const PseudoTerminal terminal;
    if (terminal.path().isEmpty())
        QSKIP("no pseudo-terminal");
    const std::string path = QFile::encodeName(terminal.path()).toStdString();
    LogWriter log;
    log.hold(path);
    log.open_log(path);
    log.log_line("name");
    QCOMPARE(failureOf([&] { log.endOfEntry(); }), QString());
    QCOMPARE(terminal.received(), QByteArray("name\r\n"));
    log.close_log();
}

void LabTest::firstStartOfTheRealProgram_data() {
    QTest::addColumn<bool>("named"); // --computer given, else the system's name
    QTest::newRow("--computer") << true;
    QTest::newRow("the computer's own name") << false;
}

// The first start on a computer makes its folder, an empty log and the computer's copy of the
// test; the program then runs on that folder, holding the log.
void LabTest::firstStartOfTheRealProgram() {
    QFETCH(bool, named);
    WorkDir classFolder;
    fillClassFolder(classFolder.folderPath());
    const QString name = named ? QStringLiteral("Кабинет 12, ПК 3") : QSysInfo::machineHostName();
    QVERIFY(!name.isEmpty());
    QStringList arguments{QStringLiteral("--lab"), classFolder.folderPath()};
    if (named)
        arguments << QStringLiteral("--computer") << name;
    QProcess program;
    start(program, QStringLiteral(PROGRAM_PATH), arguments);
    QVERIFY(program.waitForStarted());
    const QString computer = classFolder.path(name);
    const QString logPath = QDir(computer).filePath(QStringLiteral("PROFILE.pro"));
    QTRY_VERIFY_WITH_TIMEOUT(startedOn(program, classFolder.folderPath(), computer), 20000);
    QVERIFY(catches(program.processId(), SIGTERM));
    QCOMPARE(program.state(), QProcess::Running);
    for (const char* file : kTestFiles)
        QCOMPARE(bytesOf(QDir(computer).filePath(QString::fromLatin1(file))), assetBytes(file));
    QCOMPARE(bytesOf(logPath), QByteArray());
    end(program);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(bytesOf(logPath), QByteArray());
    QCOMPARE(QDir(classFolder.folderPath())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size(),
             int(std::size(kTestFiles)) + 1);
}

// A second copy with the computer name of one that runs shows the box naming the computer
// and writes nothing, though the teacher has put a new test into the class folder meanwhile.
void LabTest::secondCopyIsRefused() {
    WorkDir root;
    const QString classFolder = root.path("lab");
    QVERIFY(QDir().mkpath(classFolder));
    fillClassFolder(classFolder);
    const QStringList arguments{QStringLiteral("--lab"), classFolder, QStringLiteral("--computer"),
                                QStringLiteral("PC1")};
    QProcess first;
    start(first, QStringLiteral(PROGRAM_PATH), arguments);
    QVERIFY(first.waitForStarted());
    const QString logPath = QDir(classFolder).filePath(QStringLiteral("PC1/PROFILE.pro"));
    QTRY_VERIFY_WITH_TIMEOUT(
        startedOn(first, classFolder, QDir(classFolder).filePath(QStringLiteral("PC1"))), 20000);
    put(QDir(classFolder).filePath(QStringLiteral("QWST.TVX")), oneQuestionTest(1, "Новый?"));
    const QStringList before = snapshot(root.folderPath(), true);

    QProcess second;
    start(second, QStringLiteral(PROGRAM_PATH), arguments);
    QVERIFY(second.waitForStarted());
    const QString expected = QStringLiteral("knowledge_check: Компьютер \"PC1\" уже занят: его "
                                            "журнал \"%1\" держит другая запущенная копия "
                                            "программы")
                                 .arg(logPath);
    QString errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += QString::fromLocal8Bit(second.readAllStandardError())).contains(expected) ||
            second.state() == QProcess::NotRunning,
        20000);
    QVERIFY2(errors.contains(expected), qPrintable(errors));
    // The box is up: the program waits for it to be closed.
    QCOMPARE(second.state(), QProcess::Running);
    QVERIFY(!holds(second.processId(), logPath));
    end(second);
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(snapshot(root.folderPath(), true), before);
    QCOMPARE(first.state(), QProcess::Running);
    end(first);
}

void LabTest::refusedRealStartWritesNothing_data() {
    QTest::addColumn<QString>("classFolder"); // below the test's root
    QTest::addColumn<QString>("computer");
    QTest::addColumn<QString>("refusal"); // the box's text, "%1" for the class folder's path
    QTest::newRow("class folder missing") << QStringLiteral("lab/none") << QStringLiteral("PC1")
                                          << QStringLiteral("Папка класса \"%1\" не найдена");
    QTest::newRow("name that leaves the class folder")
        << QStringLiteral("lab/class") << QStringLiteral("..")
        << QStringLiteral("Имя компьютера \"..\" не годится в имя папки");
    QTest::newRow("name with a separator")
        << QStringLiteral("lab/class") << QStringLiteral("../PC1")
        << QStringLiteral("Имя компьютера \"../PC1\" не годится в имя папки: в нём есть знак "
                          "\"/\"");
    QTest::newRow("class folder that cannot be written")
        << QStringLiteral("lab/locked") << QStringLiteral("PC1")
        << QStringLiteral("Нельзя записать в папку класса \"%1\": доступ запрещён");
}

// A start refused by the class folder or the computer's name shows the box and writes nothing.
void LabTest::refusedRealStartWritesNothing() {
    QFETCH(QString, classFolder);
    QFETCH(QString, computer);
    QFETCH(QString, refusal);
    WorkDir root;
    for (const char* folder : {"lab/class", "lab/locked"}) {
        QVERIFY(QDir().mkpath(root.path(folder)));
        fillClassFolder(root.path(folder));
    }
    QProcess program;
    if (classFolder == QStringLiteral("lab/locked")) {
        // The superuser writes into any folder: the program runs as an ordinary user there,
        // who may read the class folder and not write to it.
        QCOMPARE(::chmod(QFile::encodeName(root.path("lab/locked")).constData(), 0555), 0);
        if (::geteuid() == 0) {
            for (const QString& up : {root.folderPath(), root.path("lab")})
                QCOMPARE(::chmod(QFile::encodeName(up).constData(), 0755), 0);
            program.setChildProcessModifier([] {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(120);
            });
        }
    }
    const QStringList before = snapshot(root.folderPath());
    const QString path = root.path(classFolder);
    start(program, QStringLiteral(PROGRAM_PATH),
          {QStringLiteral("--lab"), path, QStringLiteral("--computer"), computer});
    QVERIFY(program.waitForStarted());
    const QString expected = QStringLiteral("knowledge_check: ") +
                             (refusal.contains(QLatin1String("%1")) ? refusal.arg(path) : refusal) +
                             u'\n';
    QString errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += QString::fromLocal8Bit(program.readAllStandardError())).contains(expected) ||
            program.state() == QProcess::NotRunning,
        20000);
    QVERIFY2(errors.contains(expected), qPrintable(errors));
    QCOMPARE(program.state(), QProcess::Running);
    end(program);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(snapshot(root.folderPath()), before);
    ::chmod(QFile::encodeName(root.path("lab/locked")).constData(), 0755);
}

// A pupil's attempt, restarts included, runs on the test the program found at its start; a
// new test the teacher puts into the class folder meanwhile is the next start's.
void LabTest::newTestReachesTheNextStartOnly() {
    WorkDir classFolder;
    fillClassFolder(classFolder.folderPath());
    put(classFolder.path("QWST.TVX"), oneQuestionTest(2, "Старый?"));
    put(classFolder.path("conf.cfg"), "but2=1\r\nclose;\r\n");
    const QStringList arguments{QStringLiteral("--lab"), classFolder.folderPath(),
                                QStringLiteral("--computer"), QStringLiteral("PC1")};
    const QString logPath = classFolder.path("PC1/PROFILE.pro");
    // The question headers of the log, the one line that tells the two tests apart.
    const auto headers = [&logPath] {
        QStringList out;
        for (const QString& line :
             cp1251::decode(bytesOf(logPath).toStdString()).split(QStringLiteral("\r\n")))
            if (line.startsWith(QStringLiteral("  Вопрос")) ||
                line.startsWith(QStringLiteral("Имя ученика")))
                out << line;
        return out;
    };
    const QString name = QStringLiteral("Имя ученика: Петров 7А");
    const auto header = [](int style) { return QStringLiteral("  Вопрос №1   Тип:%1").arg(style); };

    QProcess pupil;
    start(pupil, QStringLiteral(LAB_PUPIL_PROGRAM_PATH), arguments);
    QVERIFY(pupil.waitForStarted());
    for (const char* step : {"intro", "name Петров 7А", "start"})
        QCOMPARE(pupilStep(pupil, step), 0);
    put(classFolder.path("QWST.TVX"), oneQuestionTest(1, "Новый?"));
    for (const char* step : {"forward", "again", "forward"})
        QCOMPARE(pupilStep(pupil, step), 0);
    QCOMPARE(headers(), QStringList({name, header(2), header(2)}));
    QCOMPARE(bytesOf(classFolder.path("PC1/QWST.TVX")), oneQuestionTest(2, "Старый?"));
    pupil.write("exit\n");
    QVERIFY(pupil.waitForFinished(20000));
    QCOMPARE(pupil.exitCode(), 0);

    QProcess next;
    start(next, QStringLiteral(LAB_PUPIL_PROGRAM_PATH), arguments);
    QVERIFY(next.waitForStarted());
    for (const char* step : {"intro", "name Петров 7А", "start", "forward"})
        QCOMPARE(pupilStep(next, step), 0);
    QCOMPARE(headers(), QStringList({name, header(2), header(2), name, header(1)}));
    QCOMPARE(bytesOf(classFolder.path("PC1/QWST.TVX")), oneQuestionTest(1, "Новый?"));
    end(next);
}

void LabTest::logOnDiskAtEachCheckedQuestion_data() {
    QTest::addColumn<bool>("lab"); // else the usual start, in the folder
    QTest::newRow("lab") << true;
    QTest::newRow("without --lab, as ever") << false;
}

// In a lab the log's lines are on disk as soon as the name is confirmed and as each question
// is checked, while the program runs; otherwise they go out 128 bytes at a time as ever. Both
// end with the same bytes.
void LabTest::logOnDiskAtEachCheckedQuestion() {
    QFETCH(bool, lab);
    WorkDir root;
    const QString classFolder = root.path("lab");
    QVERIFY(QDir().mkpath(classFolder));
    fillClassFolder(classFolder);
    QByteArray test;
    for (const char* question : {"Один?", "Два?", "Три?"})
        test += oneQuestionTest(2, question).chopped(6); // without "EXIT\r\n"
    put(QDir(classFolder).filePath(QStringLiteral("QWST.TVX")), test + "EXIT\r\n");
    const QString folder = lab ? QDir(classFolder).filePath(QStringLiteral("PC1")) : classFolder;
    if (!lab)
        put(QDir(folder).filePath(QStringLiteral("PROFILE.pro")), QByteArray());
    const QString logPath = QDir(folder).filePath(QStringLiteral("PROFILE.pro"));
    QProcess pupil;
    start(pupil, QStringLiteral(LAB_PUPIL_PROGRAM_PATH),
          lab ? QStringList{QStringLiteral("--lab"), classFolder, QStringLiteral("--computer"),
                            QStringLiteral("PC1")}
              : QStringList{QStringLiteral("--folder"), classFolder});
    QVERIFY(pupil.waitForStarted());
    QCOMPARE(pupilStep(pupil, "intro"), 0);

    // Each step with the lines it adds to the log.
    const std::pair<const char*, QByteArray> steps[] = {
        {"name Сидорова 5Б", cp1251Text(utf8Lines({"Имя ученика: Сидорова 5Б"}))},
        {"start", {}},
        {"forward", cp1251Text(utf8Lines({"  Вопрос №1   Тип:2", "     Ответил неверно"}))},
        {"forward", cp1251Text(utf8Lines({"  Вопрос №2   Тип:2", "     Ответил неверно"}))},
        {"forward",
         cp1251Text(utf8Lines({"  Вопрос №3   Тип:2", "     Ответил неверно", " Оценка: 2"}))},
    };
    QByteArray written;
    for (const auto& [step, lines] : steps) {
        QCOMPARE(pupilStep(pupil, step), 0);
        written += lines;
        // The program still runs: what is on disk now is what it wrote out.
        QCOMPARE(pupil.state(), QProcess::Running);
        const qsizetype onDisk =
            lab ? written.size() : written.size() / LogWriter::kBufferSize * LogWriter::kBufferSize;
        QCOMPARE(bytesOf(logPath), written.left(onDisk));
    }
    QVERIFY(written.size() > qsizetype(LogWriter::kBufferSize));
    pupil.write("exit\n");
    QVERIFY(pupil.waitForFinished(20000));
    QCOMPARE(pupil.exitCode(), 0);
    QCOMPARE(bytesOf(logPath), written);
}

void LabTest::lockFileKeepsOtherClientsOut_data() {
    QTest::addColumn<QString>("host");   // the lock's holder; "" for this host
    QTest::addColumn<bool>("goneHere");  // the holder names a process this host no longer has
    QTest::addColumn<bool>("beating");   // the holder renews its lock while the program starts
    QTest::addColumn<bool>("elsewhere"); // the holder runs on another system (boot id)
    QTest::addColumn<bool>("starts");
    QTest::newRow("another client's program runs")
        << QStringLiteral("pc-of-another-client") << false << true << true << false;
    QTest::newRow("another client's program has gone")
        << QStringLiteral("pc-of-another-client") << false << false << true << true;
    QTest::newRow("a program of this host has gone") << QString() << true << false << false << true;
    // Lab computers copied from one image share a host name: a process id this system lacks
    // says nothing of a holder on another copy, whose beat goes on.
    QTest::newRow("a copy of this computer's image runs")
        << QString() << true << true << true << false;
}

// The log's own lock holds within one share client only. A program another client runs on the
// same computer's folder is seen by its lock file, whose beat goes on: the start is refused with
// the box that names the busy computer, and writes nothing. A lock whose holder has gone (it
// no longer beats, or its process is gone on this host) is taken over.
void LabTest::lockFileKeepsOtherClientsOut() {
    QFETCH(QString, host);
    QFETCH(bool, goneHere);
    QFETCH(bool, beating);
    QFETCH(bool, elsewhere);
    QFETCH(bool, starts);
    WorkDir root;
    const QString classFolder = root.path("lab");
    QVERIFY(QDir().mkpath(QDir(classFolder).filePath(QStringLiteral("PC1"))));
    fillClassFolder(classFolder);
    const QString lockPath = QDir(classFolder).filePath(QStringLiteral("PC1/computer.lock"));
    const QString logPath = QDir(classFolder).filePath(QStringLiteral("PC1/PROFILE.pro"));
    lockfile::Holder other{host.isEmpty() ? lockfile::thisHost() : host,
                           goneHere ? goneProcessId() : 4242, 7,
                           elsewhere ? QStringLiteral("another-system") : lockfile::thisBoot()};
    QVERIFY(other.pid > 0);
    putLock(lockPath, other);
    // The other client renews its lock (written whole, as a program does) while this one starts.
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        ++other.beat;
        const QString next = lockPath + QStringLiteral(".new");
        put(next, lockfile::format(other));
        QVERIFY(::rename(QFile::encodeName(next).constData(),
                         QFile::encodeName(lockPath).constData()) == 0);
    });
    if (beating)
        beat.start(300);
    const QStringList before = snapshot(root.folderPath(), true);

    QProcess program;
    start(program, QStringLiteral(PROGRAM_PATH),
          {QStringLiteral("--lab"), classFolder, QStringLiteral("--computer"),
           QStringLiteral("PC1")});
    QVERIFY(program.waitForStarted());
    if (!starts) {
        const QString expected =
            QStringLiteral("knowledge_check: Компьютер \"PC1\" уже занят: его журнал \"%1\" "
                           "держит другая запущенная копия программы. Закройте её или запустите "
                           "эту копию с другим именем компьютера\n")
                .arg(logPath);
        QString errors;
        QTRY_VERIFY_WITH_TIMEOUT(
            (errors += QString::fromLocal8Bit(program.readAllStandardError())).contains(expected) ||
                program.state() == QProcess::NotRunning,
            lockfile::kStaleMs * 2);
        QVERIFY2(errors.contains(expected), qPrintable(errors));
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(!holds(program.processId(), logPath));
        beat.stop();
        end(program);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(snapshot(root.folderPath(), true), before);
        QCOMPARE(lockAt(lockPath)->host, other.host);
        return;
    }
    // A holder gone on this host is known at once; one of another host once its lock has not
    // changed for the stale time.
    QTRY_VERIFY_WITH_TIMEOUT(
        startedOn(program, classFolder, QDir(classFolder).filePath(QStringLiteral("PC1"))),
        lockfile::kStaleMs * 3);
    const std::optional<lockfile::Holder> mine = lockAt(lockPath);
    QVERIFY(mine);
    QCOMPARE(mine->host, lockfile::thisHost());
    QCOMPARE(mine->pid, program.processId());
    end(program);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(lockPath));
}

void LabTest::lockFileRenewedAndRemovedAtEachEnd_data() {
    QTest::addColumn<QString>("end"); // a pupil's step, or "SIG..." for a signal
    QTest::newRow("exit button") << QStringLiteral("exit");
    QTest::newRow("window closed") << QStringLiteral("close");
    QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM");
    QTest::newRow("SIGHUP") << QStringLiteral("SIGHUP");
}

// While the program runs its lock file names it and its beat goes up; every orderly end takes
// the file away, after the log is written out.
void LabTest::lockFileRenewedAndRemovedAtEachEnd() {
    QFETCH(QString, end);
    WorkDir classFolder;
    fillClassFolder(classFolder.folderPath());
    put(classFolder.path("QWST.TVX"), oneQuestionTest(2, "Один?"));
    const QString lockPath = classFolder.path("PC1/computer.lock");
    QProcess pupil;
    start(pupil, QStringLiteral(LAB_PUPIL_PROGRAM_PATH),
          {QStringLiteral("--lab"), classFolder.folderPath(), QStringLiteral("--computer"),
           QStringLiteral("PC1")});
    QVERIFY(pupil.waitForStarted());
    for (const char* step : {"intro", "name Иванов 6В"})
        QCOMPARE(pupilStep(pupil, step), 0);
    const std::optional<lockfile::Holder> first = lockAt(lockPath);
    QVERIFY(first);
    QCOMPARE(first->host, lockfile::thisHost());
    QCOMPARE(first->pid, pupil.processId());
    QTRY_VERIFY_WITH_TIMEOUT(lockAt(lockPath) && lockAt(lockPath)->beat > first->beat,
                             lockfile::kRenewMs * 3);
    QCOMPARE(lockAt(lockPath)->pid, pupil.processId());
    // The test's end, where the exit button is up.
    for (const char* step : {"start", "forward"})
        QCOMPARE(pupilStep(pupil, step), 0);
    if (end.startsWith(QLatin1String("SIG"))) {
        ::kill(static_cast<pid_t>(pupil.processId()),
               end == QLatin1String("SIGTERM") ? SIGTERM : SIGHUP);
    } else {
        pupil.write(end.toLatin1() + '\n');
    }
    QVERIFY(pupil.waitForFinished(20000));
    QCOMPARE(pupil.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pupil.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(lockPath));
    QCOMPARE(entriesOf(classFolder.path("PC1")),
             QStringList({QStringLiteral("PROFILE.pro"), QStringLiteral("QWST.TVX"),
                          QStringLiteral("conf.cfg"), QStringLiteral("start.bmp"),
                          QStringLiteral("then.bmp")}));
    QCOMPARE(bytesOf(classFolder.path("PC1/PROFILE.pro")),
             cp1251Text(utf8Lines({"Имя ученика: Иванов 6В", "  Вопрос №1   Тип:2",
                                   "     Ответил неверно", " Оценка: 2"})));
}

void LabTest::linksAreNotFollowed_data() {
    QTest::addColumn<QString>("link");    // below the class folder, leading to "elsewhere"
    QTest::addColumn<bool>("toFolder");   // the link leads to a folder, else to a file
    QTest::addColumn<QString>("refusal"); // "%1" for the link's path; "" when the start goes on
    QTest::newRow("computer's folder") << QStringLiteral("PC1") << true
                                       << QStringLiteral("Нельзя открыть папку компьютера \"%1\": "
                                                         "это символическая ссылка, а не папка");
    const QString file = QStringLiteral("Нельзя открыть файл \"%1\" в папке компьютера: это "
                                        "символическая ссылка, а не файл");
    QTest::newRow("log") << QStringLiteral("PC1/PROFILE.pro") << false << file;
    QTest::newRow("lock file") << QStringLiteral("PC1/computer.lock") << false << file;
    QTest::newRow("copy of the question file, replaced")
        << QStringLiteral("PC1/QWST.TVX") << false << QString();
    QTest::newRow("copy of a picture, replaced")
        << QStringLiteral("PC1/start.bmp") << false << QString();
}

// A link inside the class folder leads nothing out of it: a computer's folder, log or lock file
// that is a link is refused, and nothing is written where it leads; a copy that is a link is
// replaced by a copy.
void LabTest::linksAreNotFollowed() {
    QFETCH(QString, link);
    QFETCH(bool, toFolder);
    QFETCH(QString, refusal);
    WorkDir root;
    const QString classFolder = root.path("lab");
    const QString elsewhere = root.path("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QDir().mkpath(classFolder));
    fillClassFolder(classFolder);
    if (!toFolder) {
        QVERIFY(QDir().mkpath(QDir(classFolder).filePath(QStringLiteral("PC1"))));
        put(QDir(classFolder).filePath(QStringLiteral("PC1/PROFILE.pro")), "");
    }
    const QString target = toFolder ? elsewhere : QDir(elsewhere).filePath(QStringLiteral("file"));
    if (!toFolder)
        put(target, "the teacher's own file\r\n");
    const QString linkPath = QDir(classFolder).filePath(link);
    QFile::remove(linkPath);
    QCOMPARE(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(linkPath).constData()),
        0);
    const QStringList elsewhereBefore = snapshot(elsewhere);
    const QStringList before = snapshot(root.folderPath());

    LogWriter log;
    {
        LabFolder lab(classFolder, QStringLiteral("PC1"));
        QCOMPARE(lab.open(log), refusal.isEmpty() ? QString() : refusal.arg(linkPath));
        QCOMPARE(log.isOpen(), refusal.isEmpty());
        if (log.isOpen()) {
            const std::string logPath =
                QFile::encodeName(QDir(classFolder).filePath(QStringLiteral("PC1/PROFILE.pro")))
                    .toStdString();
            log.open_log(logPath);
            log.log_line("name");
            log.endOfEntry();
            log.close_log();
        }
    }
    QCOMPARE(snapshot(elsewhere), elsewhereBefore);
    if (!refusal.isEmpty()) {
        QCOMPARE(snapshot(root.folderPath()), before);
        return;
    }
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(linkPath).constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    QCOMPARE(bytesOf(linkPath), bytesOf(QDir(classFolder).filePath(QFileInfo(link).fileName())));
}

// The log is held as the file the check opened: a link put in its place afterwards (before the
// sign-in opens the log by its name) leads nothing elsewhere, and the entry's write-out says
// that the log is no longer at its path.
void LabTest::logSwappedForALinkAfterTheCheck() {
    WorkDir root;
    const QString classFolder = root.path("lab");
    const QString elsewhere = root.path("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QDir().mkpath(classFolder));
    fillClassFolder(classFolder);
    const QString target = QDir(elsewhere).filePath(QStringLiteral("file"));
    put(target, "the teacher's own file\r\n");
    LogWriter log;
    LabFolder lab(classFolder, QStringLiteral("PC1"));
    QCOMPARE(lab.open(log), QString());
    const QString logPath = QDir(classFolder).filePath(QStringLiteral("PC1/PROFILE.pro"));
    QCOMPARE(::rename(QFile::encodeName(logPath).constData(),
                      QFile::encodeName(logPath + QStringLiteral(".old")).constData()),
             0);
    QCOMPARE(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(logPath).constData()),
        0);
    log.open_log(QFile::encodeName(logPath).toStdString());
    log.log_line("name");
    const auto failure = thrownBy<IoError>([&] { log.endOfEntry(); });
    QVERIFY(failure);
    QCOMPARE(failure->code(), 2);
    QCOMPARE(bytesOf(target), QByteArray("the teacher's own file\r\n"));
    QCOMPARE(bytesOf(logPath + QStringLiteral(".old")), QByteArray("name\r\n"));
    log.close_log();
}

void LabTest::logGoneMidTest_data() {
    QTest::addColumn<QString>("gone"); // what is taken away: "log", "replaced", a folder
    QTest::newRow("log removed") << QStringLiteral("log");
    QTest::newRow("log replaced by another file") << QStringLiteral("replaced");
    QTest::newRow("computer's folder removed") << QStringLiteral("lab/PC1");
    QTest::newRow("class folder removed") << QStringLiteral("lab");
}

// A log that is no longer the file at its path loses every later answer: the first answer
// written out after that shows the error box, as a failed write does.
void LabTest::logGoneMidTest() {
    QFETCH(QString, gone);
    WorkDir root;
    const QString classFolder = root.path("lab");
    QVERIFY(QDir().mkpath(classFolder));
    fillClassFolder(classFolder);
    // Three questions: the answer after the loss is not the last, whose end reads the settings.
    QByteArray test;
    for (const char* question : {"Один?", "Два?", "Три?"})
        test += oneQuestionTest(2, question).chopped(6); // without "EXIT\r\n"
    put(QDir(classFolder).filePath(QStringLiteral("QWST.TVX")), test + "EXIT\r\n");
    const QString logPath = QDir(classFolder).filePath(QStringLiteral("PC1/PROFILE.pro"));
    QProcess pupil;
    start(pupil, QStringLiteral(LAB_PUPIL_PROGRAM_PATH),
          {QStringLiteral("--lab"), classFolder, QStringLiteral("--computer"),
           QStringLiteral("PC1")});
    QVERIFY(pupil.waitForStarted());
    for (const char* step : {"intro", "name Сидорова 5Б", "start", "forward"})
        QCOMPARE(pupilStep(pupil, step), 0);
    if (gone == QLatin1String("log")) {
        QVERIFY(QFile::remove(logPath));
    } else if (gone == QLatin1String("replaced")) {
        put(logPath + QStringLiteral(".new"), bytesOf(logPath));
        QCOMPARE(::rename(QFile::encodeName(logPath + QStringLiteral(".new")).constData(),
                          QFile::encodeName(logPath).constData()),
                 0);
    } else {
        QVERIFY(QDir(root.path(gone)).removeRecursively());
    }
    QCOMPARE(pupilStep(pupil, "forward"), 1);
    end(pupil);
}

void LabTest::copyWhereTimesKeepSecondsOnly_data() {
    QTest::addColumn<QByteArray>("onComputer");
    QTest::addColumn<bool>("wholeSecond"); // both times on a whole second, else parts of it
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("same second, other bytes: refreshed")
        << QByteArray("-+") << true << QByteArray("+-");
    QTest::newRow("same second, same bytes: kept") << QByteArray("+-") << true << QByteArray("+-");
    QTest::newRow("same nanosecond, other bytes: taken as copied")
        << QByteArray("-+") << false << QByteArray("-+");
}

// Where the file system keeps seconds only, the teacher's change within the second of the last
// copy leaves size and time as they were: only the bytes tell.
void LabTest::copyWhereTimesKeepSecondsOnly() {
    QFETCH(QByteArray, onComputer);
    QFETCH(bool, wholeSecond);
    QFETCH(QByteArray, after);
    WorkDir classFolder;
    fillClassFolder(classFolder.folderPath());
    QVERIFY(QDir().mkpath(classFolder.path("PC1")));
    const QString source = classFolder.path("QWST.TVX");
    const QString target = classFolder.path("PC1/QWST.TVX");
    put(source, "+-");
    put(target, onComputer);
    timespec times[2] = {{1700000000, wholeSecond ? 0 : 123456789},
                         {1700000000, wholeSecond ? 0 : 123456789}};
    for (const QString& path : {source, target})
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);
    LogWriter log;
    QCOMPARE(LabFolder(classFolder.folderPath(), QStringLiteral("PC1")).open(log), QString());
    QCOMPARE(bytesOf(target), after);
    struct stat now {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &now), 0);
    QCOMPARE(now.st_ino == before.st_ino, after == onComputer);
    QCOMPARE(now.st_mtim.tv_sec, times[1].tv_sec);
    QCOMPARE(now.st_mtim.tv_nsec, times[1].tv_nsec);
}

void LabTest::copiesReadableByTheTeacher_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("nameless"); // copies made as files without a name, where they can be
    QTest::addColumn<int>("mode");
    QTest::newRow("umask 022") << 022 << true << 0644;
    QTest::newRow("umask 022, a share's copies") << 022 << false << 0644;
    QTest::newRow("umask 002") << 002 << true << 0664;
    QTest::newRow("umask 027, a share's copies") << 027 << false << 0640;
}

// The copies are made with the permissions a new file gets by the umask, so that the teacher's
// window (another user, as a rule) can read them.
void LabTest::copiesReadableByTheTeacher() {
    QFETCH(int, mask);
    QFETCH(bool, nameless);
    QFETCH(int, mode);
    WorkDir classFolder;
    fillClassFolder(classFolder.folderPath());
    const mode_t old = ::umask(static_cast<mode_t>(mask));
    LabFolder::setNamelessCopies(nameless);
    LogWriter log;
    const QString text = LabFolder(classFolder.folderPath(), QStringLiteral("PC1")).open(log);
    LabFolder::setNamelessCopies(true);
    ::umask(old);
    QCOMPARE(text, QString());
    for (const char* file : kTestFiles) {
        struct stat st {};
        QCOMPARE(
            ::stat(
                QFile::encodeName(classFolder.path("PC1/") + QString::fromLatin1(file)).constData(),
                &st),
            0);
        QCOMPARE(int(st.st_mode & 07777), mode);
    }
}

void LabTest::interruptedCopyLeavesNothing_data() {
    QTest::addColumn<bool>("nameless"); // copies made as files without a name, where they can be
    QTest::addColumn<int>("chunks");    // how many pieces are copied before the start is stopped
    QTest::newRow("no name, stopped") << true << 3;
    QTest::newRow("a share's scratch name, stopped") << false << 3;
    QTest::newRow("a share's scratch name, not stopped") << false << -1;
}

// A start broken off while it copies takes away the copy it half made, and a start takes away
// those that earlier starts, killed meanwhile, left behind.
void LabTest::interruptedCopyLeavesNothing() {
    QFETCH(bool, nameless);
    QFETCH(int, chunks);
    WorkDir classFolder;
    fillClassFolder(classFolder.folderPath());
    const QByteArray clip(1 << 20, 'v');
    put(classFolder.path("Venom.wmv"), clip);
    QVERIFY(QDir().mkpath(classFolder.path("PC1")));
    // The test's other files are copies an earlier start made: the clip alone is copied.
    for (const char* file : kTestFiles) {
        const QString name = QString::fromLatin1(file);
        put(classFolder.path(QStringLiteral("PC1/") + name), bytesOf(classFolder.path(name)));
        setTime(classFolder.path(QStringLiteral("PC1/") + name), classFolder.path(name), 0);
    }
    // Left by starts that were killed: a half copy of the clip and one of the question file.
    put(classFolder.path("PC1/Venom.wmv.aB3xYz"), "half");
    put(classFolder.path("PC1/QWST.TVX.Q1w2E3"), "half");
    int asked = 0;
    LabFolder::setNamelessCopies(nameless);
    LogWriter log;
    const QString text = LabFolder(classFolder.folderPath(), QStringLiteral("PC1")).open(log, [&] {
        return chunks >= 0 && ++asked > chunks;
    });
    LabFolder::setNamelessCopies(true);
    QStringList expected{QStringLiteral("PROFILE.pro"), QStringLiteral("QWST.TVX"),
                         QStringLiteral("conf.cfg"), QStringLiteral("start.bmp"),
                         QStringLiteral("then.bmp")};
    if (chunks < 0) {
        QCOMPARE(text, QString());
        expected << QStringLiteral("Venom.wmv");
        expected.sort();
        QCOMPARE(bytesOf(classFolder.path("PC1/Venom.wmv")), clip);
    } else {
        QCOMPARE(text, QStringLiteral("Запуск прерван"));
        QCOMPARE(asked, chunks + 1);
        QVERIFY(!log.isOpen());
    }
    QCOMPARE(entriesOf(classFolder.path("PC1")), expected);
}

// A signal that comes while the start copies a large clip ends the program with nothing half
// made left in the computer's folder, and its lock file taken away.
void LabTest::signalDuringTheCopyLeavesNothing() {
    WorkDir classFolder;
    fillClassFolder(classFolder.folderPath());
    const QString clip = classFolder.path("Venom.wmv");
    {
        QFile sparse(clip);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.resize(qint64(4) << 30));
    }
    QProcess program;
    start(program, QStringLiteral(PROGRAM_PATH),
          {QStringLiteral("--lab"), classFolder.folderPath(), QStringLiteral("--computer"),
           QStringLiteral("PC1")});
    QVERIFY(program.waitForStarted());
    // The copy is under way once the program reads the clip.
    QTRY_VERIFY_WITH_TIMEOUT(holds(program.processId(), clip), 20000);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
    QCOMPARE(entriesOf(classFolder.path("PC1")),
             QStringList({QStringLiteral("PROFILE.pro"), QStringLiteral("QWST.TVX"),
                          QStringLiteral("conf.cfg"), QStringLiteral("start.bmp"),
                          QStringLiteral("then.bmp")}));
}

void LabTest::waitsForTheTeachersTest_data() {
    QTest::addColumn<bool>("testComes"); // else the session ends while the program waits
    QTest::newRow("the teacher puts the test") << true;
    QTest::newRow("the session ends meanwhile") << false;
}

// Started before the teacher has put the test, the program says so in its window (no box to
// dismiss), writes nothing, and goes on by itself once the test is there.
void LabTest::waitsForTheTeachersTest() {
    QFETCH(bool, testComes);
    WorkDir root;
    const QString classFolder = root.path("lab");
    QVERIFY(QDir().mkpath(classFolder));
    fillClassFolder(classFolder);
    const QString question = QDir(classFolder).filePath(QStringLiteral("QWST.TVX"));
    QVERIFY(QFile::remove(question));
    const QStringList before = snapshot(root.folderPath());
    QProcess pupil;
    start(pupil, QStringLiteral(LAB_PUPIL_PROGRAM_PATH),
          {QStringLiteral("--lab"), classFolder, QStringLiteral("--computer"),
           QStringLiteral("PC1")});
    QVERIFY(pupil.waitForStarted());
    const QString expected = QStringLiteral("knowledge_check: ") + kNoTestYet + u'\n';
    QString errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += QString::fromLocal8Bit(pupil.readAllStandardError())).contains(expected) ||
            pupil.state() == QProcess::NotRunning,
        20000);
    QCOMPARE(errors.count(kNoTestYet), 1);
    // It waits, in its event loop, and keeps waiting past a few looks.
    QTRY_VERIFY_WITH_TIMEOUT(catches(pupil.processId(), SIGTERM), 20000);
    QTest::qWait(2500);
    QCOMPARE(pupil.state(), QProcess::Running);
    QCOMPARE(snapshot(root.folderPath()), before);
    if (!testComes) {
        ::kill(static_cast<pid_t>(pupil.processId()), SIGTERM);
        QVERIFY(pupil.waitForFinished(20000));
        QCOMPARE(pupil.exitCode(), 0);
        QCOMPARE(snapshot(root.folderPath()), before);
        return;
    }
    put(question, oneQuestionTest(2, "Пришёл?"));
    for (const char* step : {"intro", "name Петров 7А", "start", "forward"})
        QCOMPARE(pupilStep(pupil, step), 0);
    QCOMPARE(bytesOf(QDir(classFolder).filePath(QStringLiteral("PC1/QWST.TVX"))),
             oneQuestionTest(2, "Пришёл?"));
    QVERIFY(
        cp1251::decode(
            bytesOf(QDir(classFolder).filePath(QStringLiteral("PC1/PROFILE.pro"))).toStdString())
            .contains(QStringLiteral("  Вопрос №1   Тип:2")));
    const QString later = QString::fromLocal8Bit(pupil.readAllStandardError());
    QVERIFY2(!later.contains(QLatin1String("knowledge_check:")), qPrintable(later));
    end(pupil);
}

QTEST_MAIN(LabTest)
#include "tst_lab.moc"
