#include "Program.h"

#include "MainWindow.h"
#include "ShutdownSignals.h"
#include "SignInDialog.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QTimer>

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

    MainWindow form1;
    form1.create();
    SignInDialog form2(form1.gate(), [&form1](const Bytes& name) { form1.signIn(name); });
    form1.setSignInDialog(&form2);
    form1.showCentred();
    if (firstSteps)
        QTimer::singleShot(0, &form1, [&] { firstSteps(form1, form2); });
    return runEventLoop(form1);
}

int runEventLoop(MainWindow& form1) {
    ShutdownSignals shutdownSignals(form1.session().log);
    const int result = QApplication::exec();
    form1.closeLogOnExit();
    return result;
}
