#include "Program.h"

#include "MainWindow.h"
#include "ShutdownSignals.h"
#include "WindowPair.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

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

int runProgram(int& argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Мирабор"));
    QApplication::setQuitOnLastWindowClosed(false);
    installFontSubstitutes();

    const WindowPair windows = buildWindowPair();
    windows.form1->create();
    windows.form1->showCentred();
    return runEventLoop(*windows.form1);
}

int runEventLoop(MainWindow& form1) {
    ShutdownSignals shutdownSignals;
    const int result = QApplication::exec();
    form1.closeLogOnExit();
    return result;
}
