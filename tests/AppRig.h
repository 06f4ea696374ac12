#pragma once

#include "Cp1251.h"
#include "MainWindow.h"
#include "Program.h"
#include "SignInDialog.h"
#include "TimeLimit.h"
#include "WindowPair.h"
#include "WorkDir.h"

#include <QApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <memory>

// Types text key by key, each key with its key code and its character. QTest::keyClicks
// passes only Latin-1 characters; this types Cyrillic letters too.
inline void typeText(QWidget* w, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(ch.toUpper().unicode()), QString(ch),
                            Qt::NoModifier);
}

// The window a control lies in, and the control's centre in that window's coordinates.
inline QWindow* windowOf(QWidget* w) {
    return w->window()->windowHandle();
}
inline QPoint centreIn(QWidget* w) {
    return w->mapTo(w->window(), w->rect().center());
}

// A click as the window system delivers it: to the window, at the control's centre, so that
// Qt's modality and routing rules apply.
inline void click(QWidget* w) {
    QVERIFY2(w->isVisible() && w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(windowOf(w) != nullptr);
    QTest::mouseClick(windowOf(w), Qt::LeftButton, Qt::NoModifier, centreIn(w));
}

// The middle row of a label, as the lines' ends use it.
inline int middleOf(QWidget* w) {
    return w->y() + w->height() / 2;
}

// The program's two windows in a temporary working directory holding a copy of the sample
// files, wired as the program wires them. The timers are stopped: a test hands their ticks to
// the handlers itself, so nothing depends on the clock.
struct AppRig {
    explicit AppRig(bool create = true) {
        QDirIterator it(QString::fromLocal8Bit(qgetenv("ASSETS_DIR")), QDir::Files);
        while (it.hasNext()) {
            it.next();
            QFile::copy(it.filePath(), QDir(dir.folderPath()).filePath(it.fileName()));
        }
        WindowPair windows = buildWindowPair(dir.folderPath());
        form1 = std::move(windows.form1);
        form2 = std::move(windows.form2);
        for (Ctl t : {Ctl::Timer1, Ctl::Timer2, Ctl::inval})
            form1->timer(t).stop();
        if (create) {
            form1->create();
            form1->showCentred();
        }
    }
    ~AppRig() { closeBoxes(); }

    void tick(Ctl timer, int times = 1) {
        for (int i = 0; i < times; ++i)
            form1->gate().run([this, timer] {
                if (timer == Ctl::Timer2)
                    form1->Timer2Timer();
                else
                    Timer1Timer(form1->session());
            });
    }

    // The texts of the error boxes on screen; they are closed.
    static QStringList closeBoxes() {
        QCoreApplication::processEvents(); // a box may wait for its window
        QStringList texts;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                texts << box->text();
                box->close();
            }
        }
        return texts;
    }

    QWidget* control(Ctl c) const { return form1->control(c); }

    WorkDir dir;
    std::unique_ptr<MainWindow> form1;
    std::unique_ptr<SignInDialog> form2;
};

// The results log in the rig's folder, decoded.
inline QString logOf(const AppRig& app) {
    return cp1251::decode(app.dir.read("PROFILE.pro"));
}

// The clip maker, or "" where there is none (a test then skips).
inline QString ffmpegPath() {
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

// Makes a Windows Media clip at `path`: a test picture of `size` ("320x240") with a tone, of
// the given seconds. Returns what went wrong, or "".
inline QString makeClip(const QString& path, const QString& size, int seconds) {
    const QString duration = QString::number(seconds);
    QProcess make;
    make.start(
        ffmpegPath(),
        {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc=size=") + size + QStringLiteral(":rate=25:duration=") + duration,
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:duration=") + duration, QStringLiteral("-c:v"),
         QStringLiteral("wmv2"), QStringLiteral("-c:a"), QStringLiteral("wmav2"),
         QStringLiteral("-f"), QStringLiteral("asf"), path});
    if (!make.waitForFinished(60000))
        return QStringLiteral("ffmpeg did not finish");
    if (make.exitCode() != 0)
        return QStringLiteral("ffmpeg exited with ") + QString::number(make.exitCode()) +
               QStringLiteral(": ") + QString::fromLocal8Bit(make.readAllStandardError());
    return {};
}

// The pointer moved to a place of the main window, also beyond its edges.
inline void pointerTo(AppRig& app, QPoint p) {
    QTest::mouseMove(app.form1->windowHandle(), p);
}

// Through the intro and the sign-in, to the start screen.
inline void signIn(AppRig& app, const QString& name) {
    app.tick(Ctl::Timer2, 45);
    QVERIFY(app.form2->isVisible());
    typeText(app.form2->edit(), name);
    click(app.form2->okButton());
    QVERIFY(!app.form2->isVisible());
}
