#include "Program.h"

#include "MainWindow.h"
#include "ShutdownSignals.h"
#include "WindowPair.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QTimer>
#include <cstdio>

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

int runProgram(int& argc, char** argv, const FirstSteps& firstSteps) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Мирабор"));
    QApplication::setQuitOnLastWindowClosed(false);
    installFontSubstitutes();

    const StartOptions options = parseStartOptions(QCoreApplication::arguments());
    for (const QString& argument : options.ignored)
        std::fprintf(stderr, "knowledge_check: argument ignored: %s\n",
                     argument.toLocal8Bit().constData());
    const WindowPair windows = buildWindowPair(options.folder);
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
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--no-intro"))
            options.skipIntro = true;
        else if (a == QLatin1String("--folder") && i + 1 < arguments.size())
            options.folder = QDir(arguments[++i]).absolutePath();
        else
            options.ignored << a;
    }
    return options;
}

int runEventLoop(MainWindow& form1) {
    ShutdownSignals shutdownSignals(form1.session().log);
    const int result = QApplication::exec();
    form1.closeLogOnExit();
    return result;
}
