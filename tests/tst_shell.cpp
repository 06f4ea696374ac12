#include "AppRig.h"
#include "CaptionLabel.h"
#include "Cp1251.h"
#include "Devices.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFileInfo>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <sys/types.h>

namespace {

// Whether a process has a handler of its own for a signal (Linux).
bool catches(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1) & 1;
    return false;
}

// The furthest position at which a process has a file open (Linux), or -1.
qint64 furthestPosition(qint64 pid, const QString& file) {
    const QString target = QFileInfo(file).canonicalFilePath();
    qint64 furthest = -1;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() != target)
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("pos:"))
                furthest = std::max(furthest, line.mid(4).trimmed().toLongLong());
    }
    return furthest;
}

// Starts a program in a folder, drawn off screen, with the arguments and the pupil's name (for
// the scripted program) given.
void startIn(QProcess& program, const QString& path, const QString& folder,
             const QStringList& arguments = {}, const QString& pupil = {}) {
    program.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               QStringLiteral("detect_leaks=0")); // these tests are about the signal only
    if (!pupil.isEmpty())
        env.insert(QStringLiteral("PUPIL_NAME"), pupil);
    program.setProcessEnvironment(env);
    program.start(path, arguments);
}

// Makes the question file a hole of a terabyte that takes no room on the disk: counting its
// questions would take minutes.
void makeEndlessQuestions(const QString& path) {
    QFile questions(path);
    QVERIFY(questions.open(QIODevice::WriteOnly | QIODevice::Truncate));
    questions.write("STYLE 1\r\n#\r\n");
    QVERIFY(questions.resize(qint64(1) << 40));
}

} // namespace

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutes(); }
    void cleanup() { AppRig::closeBoxes(); }

    void pasteKeepsTextAfterCursor_data();
    void pasteKeepsTextAfterCursor();
    void hundredThousandCharacterName();
    void hugeCaptionsShowTheirBeginning_data();
    void hugeCaptionsShowTheirBeginning();
    void clipThatBreaksOffIsReported_data();
    void clipThatBreaksOffIsReported();
    void signalsEndTheProgram_data();
    void signalsEndTheProgram();
    void signalsEndTheRealProgram_data();
    void signalsEndTheRealProgram();
    void signalsEndTheBusyProgram_data();
    void signalsEndTheBusyProgram();
    void signalEndsTheProgramWhateverTheLogWriteDoes_data();
    void signalEndsTheProgramWhateverTheLogWriteDoes();
    void unknownArgumentsAreIgnored();
};

void ShellTest::pasteKeepsTextAfterCursor_data() {
    QTest::addColumn<bool>("answerBox"); // ed_text, else the dialog's Edit1
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("cursor");
    QTest::newRow("Edit1, LF") << false << QStringLiteral("x\ny") << QStringLiteral("ABCxDEF") << 4;
    QTest::newRow("Edit1, CR LF") << false << QStringLiteral("x\r\ny") << QStringLiteral("ABCxDEF")
                                  << 4;
    QTest::newRow("Edit1, lone surrogate")
        << false << QString::fromUtf16(u"x\xD800\ny") << QStringLiteral("ABCx?DEF") << 5;
    QTest::newRow("ed_text, LF") << true << QStringLiteral("x\ny") << QStringLiteral("ABCXDEF")
                                 << 4;
    QTest::newRow("ed_text, invisible characters")
        << true << QString::fromUtf16(u"\u200Cx\uFE0A\ry") << QStringLiteral("ABC?X?DEF") << 6;
}

// A paste goes in at the cursor; from its first line break on it is dropped, and what stood
// after the cursor stays.
void ShellTest::pasteKeepsTextAfterCursor() {
    QFETCH(bool, answerBox);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QFETCH(int, cursor);
    AppRig app;
    app.tick(Ctl::Timer2, 45);
    auto* edit = answerBox ? static_cast<QLineEdit*>(app.control(Ctl::ed_text)) : app.form2->edit();
    edit->setText(QStringLiteral("ABCDEF"));
    edit->setCursorPosition(3);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(edit->cursorPosition(), cursor);
    if (answerBox)
        QCOMPARE(app.form1->model()[Ctl::ed_text].caption, cp1251::encode(shown));
}

void ShellTest::hundredThousandCharacterName() {
    AppRig app;
    app.tick(Ctl::Timer2, 45);
    QString name;
    for (int i = 0; i < 100000; ++i)
        name += QChar(u'А' + i % 32);
    app.form2->edit()->insert(name);
    QCOMPARE(app.form2->edit()->text().size(), name.size());
    click(app.form2->okButton());
    QVERIFY(!app.form2->isVisible());
    app.form1->closeLogOnExit();
    QCOMPARE(logOf(app), QStringLiteral("Имя ученика: ") + name + QStringLiteral("\r\n"));
}

void ShellTest::hugeCaptionsShowTheirBeginning_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("hugeLine"); // which line after "GOTHIC:" is the huge one
    QTest::addColumn<int>("control");
    QTest::newRow("check box") << 1 << 2 << int(Ctl::CheckBox1);
    QTest::newRow("radio button") << 2 << 2 << int(Ctl::RadioButton1);
    QTest::newRow("left item") << 3 << 1 << -1; // where the draw placed it
    QTest::newRow("right item") << 3 << 5 << int(Ctl::var_1);
}

// A caption of a megabyte: the control holds and draws its first characters only, while the
// model and the test state keep every byte.
void ShellTest::hugeCaptionsShowTheirBeginning() {
    QFETCH(int, style);
    QFETCH(int, hugeLine);
    QFETCH(int, control);
    const std::string huge = "Begin" + std::string(1 << 20, '\xC0') + "End";
    std::vector<std::string> answers =
        style == 3
            ? std::vector<std::string>{"l1", "l2", "l3", "l4", "r1", "r2", "r3", "r4", "END."}
            : std::vector<std::string>{"+", "a", "-", "b", "-", "c", "-", "d", "END."};
    answers[static_cast<size_t>(hugeLine - 1)] = huge;
    std::string file =
        "STYLE " + std::to_string(style) + "\r\n#\r\nQWST:\r\nq\r\nEND.\r\nGOTHIC:\r\n";
    for (const std::string& line : answers)
        file += line + "\r\n";
    file += "EXIT\r\n";
    AppRig app;
    app.dir.write("QWST.TVX", file);
    app.tick(Ctl::Timer2, 45);
    app.form2->edit()->insert(QStringLiteral("A"));
    click(app.form2->okButton());
    click(app.control(Ctl::Button4));

    Ctl c = static_cast<Ctl>(control);
    if (control < 0)
        c = *std::find_if(layout::kLeftItems.begin(), layout::kLeftItems.end(),
                          [&](Ctl item) { return app.form1->model()[item].caption.size() > 2; });
    QCOMPARE(app.form1->model()[c].caption, huge);
    QWidget* w = app.control(c);
    QVERIFY(w->isVisible());
    const QString shown = style == 3 ? static_cast<CaptionLabel*>(w)->text()
                                     : static_cast<QAbstractButton*>(w)->text();
    QCOMPARE(shown.size(), qsizetype(CaptionLabel::kMaxShownChars));
    QVERIFY(shown.startsWith(QStringLiteral("Begin")));
    QVERIFY(!w->grab().isNull());
    if (style == 3) {
        const TestState& t = app.form1->session().state;
        QCOMPARE(hugeLine == 1 ? t.key_pairs[0].left : t.key_pairs[0].right, huge);
        QCOMPARE(w->width(), static_cast<CaptionLabel*>(w)->textSize(shown).width());
        return;
    }
    click(w);
    QVERIFY(app.form1->model()[c].checked);
    QCOMPARE(static_cast<QAbstractButton*>(w)->text(), shown);
}

void ShellTest::clipThatBreaksOffIsReported_data() {
    QTest::addColumn<bool>("damaged");
    QTest::newRow("intact") << false;
    QTest::newRow("data zeroed from the middle on") << true;
}

// The clip opens and starts playing; a clip whose data breaks off is reported when playing
// stops there, one played to its end is not.
void ShellTest::clipThatBreaksOffIsReported() {
    QFETCH(bool, damaged);
    if (ffmpegPath().isEmpty())
        QSKIP("ffmpeg is needed to make a clip");
    AppRig app(false);
    const QString clip = app.dir.path("Venom.wmv");
    QCOMPARE(makeClip(clip, QStringLiteral("160x120"), 2), QString());
    if (damaged) {
        QFile file(clip);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 half = file.size() / 2;
        QVERIFY(file.seek(half));
        file.write(QByteArray(file.size() - half, '\0'));
    }
    app.form1->create();
    app.form1->showCentred();
    QMediaPlayer* player = app.form1->player();
    QVERIFY(player != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(player->mediaStatus() == QMediaPlayer::EndOfMedia ||
                                 app.form1->gate().failures() > 0,
                             20000);
    QTRY_COMPARE(player->mediaStatus(), QMediaPlayer::EndOfMedia);
    QVERIFY(player->duration() > 1500);
    if (!damaged) {
        QCOMPARE(app.form1->gate().lastFailure(), QString());
        return;
    }
    QCOMPARE(app.form1->gate().failures(), 1);
    QVERIFY2(app.form1->gate().lastFailure().startsWith(
                 QStringLiteral("The clip \"Venom.wmv\" broke off after ")),
             qPrintable(app.form1->gate().lastFailure()));
}

void ShellTest::signalsEndTheProgram_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("log"); // the results log afterwards; "-" for no file
    const QString name = QStringLiteral("Имя ученика: Сидоров\r\n");
    const QString question = QStringLiteral("  Вопрос №1   Тип:2\r\n     Ответил неверно\r\n");
    const std::pair<const char*, int> kinds[] = {
        {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto& [signalName, sig] : kinds) {
        auto row = [&](const char* screen, const QString& log) {
            QTest::addRow("%s, %s", screen, signalName) << QString::fromUtf8(screen) << sig << log;
        };
        row("intro", QStringLiteral(""));
        row("sign-in", QStringLiteral(""));
        row("failed sign-in", QStringLiteral("-"));
        row("question", name);
        row("results", name + question + QStringLiteral(" Оценка: 2\r\n"));
    }
}

// The signal comes while the event loop runs; the loop must end whatever is on screen, with
// the lines the results log holds written out.
void ShellTest::signalsEndTheProgram() {
    QFETCH(QString, screen);
    QFETCH(int, signal);
    QFETCH(QString, log);
    AppRig app;
    app.dir.writeLines("QWST.TVX",
                       {"STYLE 2", "#", "QWST:", "Река?", "END.", "GOTHIC:", "+", "Волга", "-",
                        "Дон", "-", "Днепр", "-", "Урал", "END.", "EXIT"});
    if (screen == QStringLiteral("failed sign-in"))
        app.dir.remove("PROFILE.pro");
    if (screen != QStringLiteral("intro"))
        app.tick(Ctl::Timer2, 45);
    if (screen != QStringLiteral("intro") && screen != QStringLiteral("sign-in")) {
        app.form2->edit()->insert(QStringLiteral("Сидоров"));
        app.form2->okButton()->click();
    }
    if (screen == QStringLiteral("question") || screen == QStringLiteral("results"))
        click(app.control(Ctl::Button4));
    if (screen == QStringLiteral("results"))
        click(app.control(Ctl::Button1));
    QCOMPARE(app.form2->isVisible(),
             screen == QStringLiteral("sign-in") || screen == QStringLiteral("failed sign-in"));

    QTimer::singleShot(0, [signal] { std::raise(signal); });
    // Without a working signal path the loop would run on; this ends it with another code.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    QCOMPARE(runEventLoop(*app.form1), 0);
    AppRig::closeBoxes();
    const std::string bytes = app.dir.read("PROFILE.pro");
    QCOMPARE(bytes == "<missing>" ? QStringLiteral("-") : cp1251::decode(bytes), log);
}

void ShellTest::signalsEndTheRealProgram_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The program itself, started as a desktop session starts it, ends normally on the signal.
void ShellTest::signalsEndTheRealProgram() {
    QFETCH(int, signal);
    AppRig files(false); // the sample files in a working directory
    QProcess program;
    startIn(program, QStringLiteral(PROGRAM_PATH), files.dir.folderPath());
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), signal), 20000);
    ::kill(static_cast<pid_t>(program.processId()), signal);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(files.dir.read("PROFILE.pro"), std::string());
}

void ShellTest::signalsEndTheBusyProgram_data() {
    signalsEndTheRealProgram_data();
}

// A signal that comes while a handler is busy ends the program all the same, with the results
// log written out: here the start button's count of the questions in a file of a terabyte,
// which would take minutes. The file is a hole that takes no room on the disk.
void ShellTest::signalsEndTheBusyProgram() {
    QFETCH(int, signal);
    AppRig files(false); // the sample files in a working directory
    makeEndlessQuestions(files.dir.path("QWST.TVX"));
    QProcess program;
    startIn(program, QStringLiteral(SCRIPTED_PROGRAM_PATH), files.dir.folderPath());
    QVERIFY(program.waitForStarted());
    // The count is under way.
    QTRY_VERIFY_WITH_TIMEOUT(furthestPosition(program.processId(), files.dir.path("QWST.TVX")) >
                                 (qint64(1) << 26),
                             20000);
    QVERIFY(catches(program.processId(), signal));
    ::kill(static_cast<pid_t>(program.processId()), signal);
    // A generous bound for "ends": the count would run on for minutes.
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + signal);
    QCOMPARE(cp1251::decode(files.dir.read("PROFILE.pro")),
             QStringLiteral("Имя ученика: Сидоров\r\n"));
}

void ShellTest::signalEndsTheProgramWhateverTheLogWriteDoes_data() {
    QTest::addColumn<bool>("busy");     // the start button's handler counts without end
    QTest::addColumn<bool>("longName"); // the name line fills the log's buffer at the sign-in
    QTest::addColumn<bool>("stopped");  // the log's output is stopped from the start
    QTest::addColumn<int>("exitCode");  // the signal is SIGTERM
    QTest::addColumn<QString>("log");   // what came out of the log
    const QString name = QStringLiteral("Имя ученика: Сидоров\r\n");
    QTest::newRow("idle, log running") << false << false << false << 0 << name;
    QTest::newRow("idle, log stopped: the end's write-out blocks")
        << false << false << true << 128 + SIGTERM << QString();
    QTest::newRow("busy, log running: the watchdog writes it out")
        << true << false << false << 128 + SIGTERM << name;
    QTest::newRow("busy, log stopped: the watchdog's write-out blocks")
        << true << false << true << 128 + SIGTERM << QString();
    QTest::newRow("sign-in blocked in its write, holding the log")
        << false << true << true << 128 + SIGTERM << QString();
}

// The results log is a terminal whose output the test stops, as a hung network share or a
// stopped terminal stops a write. Whatever the write is doing, the signal ends the program,
// which says what it can: the log where it could be written out, and 128 plus the signal's
// number where the end was not in order.
void ShellTest::signalEndsTheProgramWhateverTheLogWriteDoes() {
    QFETCH(bool, busy);
    QFETCH(bool, longName);
    QFETCH(bool, stopped);
    QFETCH(int, exitCode);
    QFETCH(QString, log);
    const PseudoTerminal terminal;
    if (terminal.path().isEmpty())
        QSKIP("no pseudo-terminal");
    AppRig files(false); // the sample files in a working directory
    files.dir.remove("PROFILE.pro");
    QVERIFY(QFile::link(terminal.path(), files.dir.path("PROFILE.pro")));
    if (busy)
        makeEndlessQuestions(files.dir.path("QWST.TVX"));
    if (stopped)
        QVERIFY(terminal.stopOutput());
    QProcess program;
    startIn(program, QStringLiteral(SCRIPTED_PROGRAM_PATH), files.dir.folderPath(), {},
            longName ? QString(150, QChar(u'Я')) : QString());
    QVERIFY(program.waitForStarted());
    const qint64 pid = program.processId();
    if (busy) {
        QTRY_VERIFY_WITH_TIMEOUT(
            furthestPosition(pid, files.dir.path("QWST.TVX")) > (qint64(1) << 26), 20000);
    } else if (longName) {
        // The window's thread is in the name line's write, and holds the log.
        QTRY_VERIFY_WITH_TIMEOUT(writingTo(pid, pid, terminal.path()), 20000);
    } else {
        QVERIFY(program.waitForReadyRead(20000));
        QCOMPARE(program.readLine(), QByteArray("steps done\n"));
    }
    QVERIFY(catches(pid, SIGTERM));
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // A generous bound for "ends": without it the program waits for the write for ever.
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    QVERIFY(terminal.startOutput());
    QCOMPARE(cp1251::decode(terminal.received().toStdString()), log);
}

// A launcher or a shortcut that passes a file, or options of another program, starts the
// lesson all the same; each argument set aside is named on standard error.
void ShellTest::unknownArgumentsAreIgnored() {
    AppRig files(false); // the sample files in a working directory
    QProcess program;
    const QStringList arguments = utf8Lines({"/home/pupil/Тест.doc", "--fast"});
    startIn(program, QStringLiteral(PROGRAM_PATH), files.dir.folderPath(), arguments);
    QVERIFY(program.waitForStarted());
    // The event loop runs: the handler of the logout signal is in place.
    QTRY_VERIFY_WITH_TIMEOUT(
        catches(program.processId(), SIGTERM) || program.state() == QProcess::NotRunning, 20000);
    QCOMPARE(program.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    for (const QString& argument : arguments)
        QVERIFY2(errors.contains(QStringLiteral("argument ignored: ") + argument + u'\n'),
                 qPrintable(errors));
}

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
