#include "Program.h"

#include "ErrorBox.h"
#include "LabFolder.h"
#include "Look.h"
#include "MainWindow.h"
#include "ShutdownSignals.h"
#include "WindowPair.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <optional>

void installFontSubstitutes() {
    // The stand-ins in order of preference: Liberation Sans comes closest in width to both.
    const std::pair<QString, QStringList> substitutes[] = {
        {QStringLiteral("Comic Sans MS"),
         {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
          QStringLiteral("Noto Sans"), QStringLiteral("FreeSans")}},
        {QStringLiteral("MS Sans Serif"),
         {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
          QStringLiteral("Noto Sans"), QStringLiteral("FreeSans")}},
    };
    for (const auto& [family, candidates] : substitutes) {
        if (QFontDatabase::hasFamily(family))
            continue;
        for (const QString& candidate : candidates) {
            if (QFontDatabase::hasFamily(candidate) &&
                QFontDatabase::writingSystems(candidate).contains(QFontDatabase::Cyrillic)) {
                QFont::insertSubstitution(family, candidate);
                break;
            }
        }
    }
}

namespace {

// How often a computer of a lab waiting for the teacher's test looks into the class folder: a
// stat of one file.
constexpr int kTestPollMs = 1000;

// A start that cannot go on: the error box alone, on standard error as well for a script that
// starts the program, until the box is closed or the session ends.
int reportStartFailure(const QString& text) {
    std::fprintf(stderr, "knowledge_check: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    LogWriter noLog;
    ShutdownSignals shutdownSignals(noLog);
    QApplication::setQuitOnLastWindowClosed(true);
    showErrorBox(text);
    QApplication::exec();
    return 1;
}

// The window a computer of a lab shows while the class folder holds no test yet. Closing it
// ends the program.
class WaitingWindow : public QWidget {
public:
    explicit WaitingWindow(const QString& text) {
        setWindowTitle(QApplication::applicationDisplayName());
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        QFont font = label->font();
        font.setPointSize(14);
        label->setFont(font);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(32, 32, 32, 32);
        layout->addWidget(label);
        resize(560, 220);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        QCoreApplication::exit(0);
    }
};

// Waits in a window of its own until the teacher puts the test into the class folder, looking
// every second. Returns the program's exit code when it ended meanwhile (a signal of a logout,
// the window closed), nothing once the test is there.
std::optional<int> waitForTest(const LabFolder& lab) {
    std::fprintf(stderr, "knowledge_check: %s\n", kNoTestYet.toLocal8Bit().constData());
    std::fflush(stderr);
    LogWriter noLog;
    ShutdownSignals shutdownSignals(noLog);
    WaitingWindow window(kNoTestYet);
    window.move(look::centredOnScreen(&window, window.size()));
    bool arrived = false;
    QTimer poll;
    poll.setInterval(kTestPollMs);
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (!lab.hasTest())
            return;
        arrived = true;
        QCoreApplication::exit(0);
    });
    poll.start();
    window.show();
    const int result = QApplication::exec();
    if (arrived && shutdownSignals.heard() == 0)
        return std::nullopt;
    return result;
}

// Runs the event loop on the main window, the signals of a logout already heard.
int runLoop(MainWindow& form1) {
    const int result = QApplication::exec();
    form1.closeLogOnExit();
    return result;
}

} // namespace

const QString kNoTestYet = QStringLiteral("В папке класса пока нет теста. Программа начнёт, как "
                                          "только учитель его положит.");

int runProgram(int& argc, char** argv, const FirstSteps& firstSteps) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Мирабор"));
    QApplication::setQuitOnLastWindowClosed(false);
    installFontSubstitutes();

    const StartOptions options = parseStartOptions(QCoreApplication::arguments());
    for (const QString& argument : options.ignored)
        std::fprintf(stderr, "knowledge_check: argument ignored: %s\n",
                     argument.toLocal8Bit().constData());
    QString folder = options.folder;
    std::optional<LabFolder> lab;
    if (options.lab) {
        lab.emplace(options.labFolder,
                    options.computerGiven ? options.computer : LabFolder::machineName());
        folder = lab->computerFolder();
        if (lab->waitsForTest())
            if (const std::optional<int> ended = waitForTest(*lab))
                return *ended;
    }
    WindowPair windows = buildWindowPair(folder);
    MainWindow& form1 = *windows.form1;
    // Heard from here on: the start's copy of the test (a clip can take minutes from a share)
    // stops at a signal and takes away what it half made.
    std::optional<ShutdownSignals> shutdownSignals(std::in_place, form1.session().log);
    if (lab) {
        const QString failure =
            lab->open(form1.session().log, [&] { return shutdownSignals->heard() != 0; });
        if (const int sig = shutdownSignals->heard(); !failure.isEmpty() && sig != 0) {
            shutdownSignals->takeUp();
            return 128 + sig;
        }
        if (!failure.isEmpty()) {
            shutdownSignals.reset();
            windows = {};
            return reportStartFailure(failure);
        }
    }
    form1.create();
    form1.showCentred();
    if (options.skipIntro)
        form1.skipIntro();
    if (firstSteps)
        QTimer::singleShot(0, &form1, [&] { firstSteps(form1, *windows.form2); });
    const int result = runLoop(form1);
    // The lock file goes while the shutdown signals' watch is still there to end the program
    // should the share hang.
    if (lab)
        lab->letGo();
    return result;
}

StartOptions parseStartOptions(const QStringList& arguments) {
    StartOptions options;
    options.folder = QDir::currentPath();
    QCommandLineParser parser;
    const QCommandLineOption folder(QStringLiteral("folder"), QString(), QStringLiteral("folder"));
    const QCommandLineOption noIntro(QStringLiteral("no-intro"));
    const QCommandLineOption labFolder(QStringLiteral("lab"), QString(), QStringLiteral("folder"));
    const QCommandLineOption computer(QStringLiteral("computer"), QString(),
                                      QStringLiteral("name"));
    parser.addOptions({folder, noIntro, labFolder, computer});
    QStringList computerArguments; // set aside when no class folder comes
    // Each argument is parsed where it stands, with the next one when it is an option that
    // wants a value, so that those set aside keep their order and one the program does not know
    // never stops the lesson.
    const QString program = arguments.value(0);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        bool taken = parser.parse({program, argument});
        // Refused with nothing unknown in it: a known option without its value.
        const bool wantsValue = !taken && parser.unknownOptionNames().isEmpty() &&
                                parser.positionalArguments().isEmpty();
        if (wantsValue && i + 1 < arguments.size()) {
            taken = parser.parse({program, argument, arguments[i + 1]});
            i += taken ? 1 : 0;
        }
        if (taken && parser.isSet(folder)) {
            options.folder = QDir(parser.value(folder)).absolutePath();
        } else if (taken && parser.isSet(noIntro)) {
            options.skipIntro = true;
        } else if (taken && parser.isSet(labFolder)) {
            const QString value = parser.value(labFolder);
            options.lab = true;
            options.labFolder = value.isEmpty() ? QString() : QDir(value).absolutePath();
        } else if (taken && parser.isSet(computer)) {
            // An empty name is given, and refused by the lab.
            options.computerGiven = true;
            options.computer = parser.value(computer);
            computerArguments = arguments.mid(i - (wantsValue ? 1 : 0), wantsValue ? 2 : 1);
        } else {
            options.ignored << argument;
        }
    }
    if (!options.lab && options.computerGiven) {
        options.computerGiven = false;
        options.computer.clear();
        options.ignored << computerArguments;
    }
    return options;
}

int runEventLoop(MainWindow& form1) {
    ShutdownSignals shutdownSignals(form1.session().log);
    return runLoop(form1);
}
