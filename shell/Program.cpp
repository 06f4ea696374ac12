#include "Program.h"

#include "ErrorBox.h"
#include "LabFolder.h"
#include "MainWindow.h"
#include "ShutdownSignals.h"
#include "WindowPair.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QTimer>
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

} // namespace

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
    }
    WindowPair windows = buildWindowPair(folder);
    if (lab) {
        const QString failure = lab->open(windows.form1->session().log);
        if (!failure.isEmpty()) {
            windows = {};
            return reportStartFailure(failure);
        }
    }
    MainWindow& form1 = *windows.form1;
    form1.create();
    form1.showCentred();
    if (options.skipIntro)
        form1.skipIntro();
    if (firstSteps)
        QTimer::singleShot(0, &form1, [&] { firstSteps(form1, *windows.form2); });
    return runEventLoop(form1);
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
    const int result = QApplication::exec();
    form1.closeLogOnExit();
    return result;
}
