#include "AppRig.h"
#include "Cp1251.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

QString logOf(const AppRig& app) {
    return cp1251::decode(app.dir.read("PROFILE.pro"));
}

// A click as the window system delivers it: to the top-level window at the control's place,
// so that it passes the check for windows blocked by a modal one.
void clickThroughWindow(QWidget* control) {
    QWidget* top = control->window();
    QWindow* window = top->windowHandle();
    QVERIFY(window != nullptr);
    const QPoint at = control->mapTo(top, control->rect().center());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutes(); }
    void cleanup() { AppRig::closeBoxes(); }

    void mainWindowUsableAfterFailedSignIn();
};

void ShellTest::mainWindowUsableAfterFailedSignIn() {
    AppRig app;
    app.dir.remove("PROFILE.pro");
    app.tick(Ctl::Timer2, 45);
    QCOMPARE(app.form2->windowModality(), Qt::ApplicationModal);
    app.form2->edit()->insert(QStringLiteral("Petrov"));
    clickThroughWindow(app.form2->okButton());
    QCOMPARE(AppRig::closeBoxes(), QStringList{"File not found."});
    QVERIFY(app.form1->isVisible());
    QVERIFY(app.form2->isVisible());
    QCOMPARE(app.form2->edit()->text(), QString("Petrov"));

    // The main window takes clicks: the test starts, and the exit fails on the log.
    clickThroughWindow(app.control(Ctl::Button4));
    QVERIFY(!app.control(Ctl::Button4)->isVisible());
    QVERIFY(app.control(Ctl::Button3)->isVisible());
    clickThroughWindow(app.control(Ctl::Button3));
    QCOMPARE(AppRig::closeBoxes(), QStringList{"I/O error 103."});
    QVERIFY(app.form1->isVisible());

    // The dialog still signs in once the file exists.
    app.dir.write("PROFILE.pro", "");
    clickThroughWindow(app.form2->okButton());
    QVERIFY(!app.form2->isVisible());
    app.form1->closeLogOnExit();
    QCOMPARE(logOf(app), QString("Имя ученика: Petrov\r\n"));
}

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
