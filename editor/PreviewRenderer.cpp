#include "PreviewRenderer.h"

#include "Layout.h"
#include "MainWindow.h"
#include "Session.h"
#include "StepDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

constexpr const char* kPictures[] = {"start.bmp", "then.bmp"};

bool hasPictures(const QString& dir) {
    for (const char* name : kPictures)
        if (!QFileInfo(QDir(dir).filePath(QString::fromLatin1(name))).isFile())
            return false;
    return !dir.isEmpty();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

QString picturesFolder(const QString& testPath) {
    const QStringList candidates = {
        testPath.isEmpty() ? QString() : QFileInfo(testPath).absolutePath(),
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/knowledge-check/sample"),
#ifdef EDITOR_ASSETS_DIR
        QStringLiteral(EDITOR_ASSETS_DIR),
#endif
    };
    for (const QString& dir : candidates)
        if (hasPictures(dir))
            return QDir(dir).absolutePath();
    return {};
}

PreviewShot renderQuestion(const QByteArray& questionFile, int question, const QString& pictures) {
    PreviewShot shot;
    if (!hasPictures(pictures)) {
        shot.error = QCoreApplication::translate("Preview", "нет картинок программы start.bmp и "
                                                            "then.bmp: просмотр невозможен");
        return shot;
    }
    QTemporaryDir dir;
    if (!dir.isValid() ||
        !writeFile(dir.filePath(QString::fromLatin1(files::kQuestions)), questionFile) ||
        !writeFile(dir.filePath(QString::fromLatin1(files::kSettings)), "close;\r\n") ||
        !writeFile(dir.filePath(QString::fromLatin1(files::kResultsLog)), {})) {
        shot.error = QCoreApplication::translate("Preview", "не удалось создать временную папку");
        return shot;
    }
    for (const char* name : kPictures)
        QFile::copy(QDir(pictures).filePath(QString::fromLatin1(name)),
                    dir.filePath(QString::fromLatin1(name)));

    MainWindow window(dir.path());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    for (Ctl t : {Ctl::Timer1, Ctl::Timer2, Ctl::inval})
        window.timer(t).stop();
    int failures = 0;
    // A failure the program shows in its error box is taken here instead of a box on screen.
    auto step = [&](const std::function<void()>& handler) {
        window.gate().run(handler);
        if (window.gate().failures() != failures) {
            failures = window.gate().failures();
            shot.error = window.gate().lastFailure();
            for (QMessageBox* box : window.findChildren<QMessageBox*>())
                delete box;
        }
    };
    window.create();
    for (QMessageBox* box : window.findChildren<QMessageBox*>())
        delete box;
    failures = window.gate().failures();
    window.showCentred();
    window.skipIntro();
    step([&] { window.signIn(cp1251::fromUtf8("Просмотр")); });
    step([&] { Button4Click(window.session()); });
    for (int i = 0; i < question && shot.error.isEmpty(); ++i) {
        if (window.session().state.line == "EXIT")
            break;
        step([&] { Button1Click(window.session()); });
    }
    window.afterEvent();
    shot.shownNumber = window.session().state.question_no;
    shot.image = window.grab().toImage();
    window.closeLogOnExit();
    return shot;
}
