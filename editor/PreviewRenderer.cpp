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
#include <functional>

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

struct PreviewRun::State {
    // Where the run stands; each stage is one slice at most.
    enum class Stage { Window, SignIn, Start, Press };
    Stage stage = Stage::Window;
    int question = 0;
    int pressed = 0;
    int failures = 0;
    bool done = false;
    PreviewShot shot;
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;

    // One handler through the window's gate; a failure the program shows in its error box is
    // taken here instead of a box on screen.
    void step(const std::function<void()>& handler) {
        window->gate().run(handler);
        if (window->gate().failures() != failures) {
            failures = window->gate().failures();
            shot.error = window->gate().lastFailure();
            for (QMessageBox* box : window->findChildren<QMessageBox*>())
                delete box;
        }
    }

    void finish() {
        window->afterEvent();
        shot.shownNumber = window->session().state.question_no;
        shot.image = window->grab().toImage();
        window->closeLogOnExit();
        window.reset();
        done = true;
    }
};

PreviewRun::PreviewRun(const QByteArray& questionFile, int question, const QString& pictures)
    : s_(std::make_unique<State>()) {
    s_->question = question;
    if (!hasPictures(pictures)) {
        s_->shot.error =
            QCoreApplication::translate("Preview", "нет картинок программы start.bmp и "
                                                   "then.bmp: просмотр невозможен");
        s_->done = true;
        return;
    }
    QTemporaryDir& dir = s_->dir;
    if (!dir.isValid() ||
        !writeFile(dir.filePath(QString::fromLatin1(files::kQuestions)), questionFile) ||
        !writeFile(dir.filePath(QString::fromLatin1(files::kSettings)), "close;\r\n") ||
        !writeFile(dir.filePath(QString::fromLatin1(files::kResultsLog)), {})) {
        s_->shot.error =
            QCoreApplication::translate("Preview", "не удалось создать временную папку");
        s_->done = true;
        return;
    }
    for (const char* name : kPictures)
        QFile::copy(QDir(pictures).filePath(QString::fromLatin1(name)),
                    dir.filePath(QString::fromLatin1(name)));
}

PreviewRun::~PreviewRun() {
    if (s_->window)
        s_->window->closeLogOnExit();
}

bool PreviewRun::advance(const QDeadlineTimer& until) {
    State& s = *s_;
    if (s.done)
        return true;
    if (s.stage == State::Stage::Window) {
        s.window = std::make_unique<MainWindow>(s.dir.path());
        MainWindow& window = *s.window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        for (Ctl t : {Ctl::Timer1, Ctl::Timer2, Ctl::inval})
            window.timer(t).stop();
        window.create();
        for (QMessageBox* box : window.findChildren<QMessageBox*>())
            delete box;
        s.failures = window.gate().failures();
        window.showCentred();
        window.skipIntro();
        s.stage = State::Stage::SignIn;
        if (until.hasExpired())
            return false;
    }
    MainWindow& window = *s.window;
    if (s.stage == State::Stage::SignIn) {
        s.step([&] { window.signIn(cp1251::fromUtf8("Просмотр")); });
        s.stage = State::Stage::Start;
        if (until.hasExpired())
            return false;
    }
    if (s.stage == State::Stage::Start) {
        s.step([&] { Button4Click(window.session()); });
        s.stage = State::Stage::Press;
    }
    while (s.pressed < s.question && s.shot.error.isEmpty()) {
        if (window.session().state.line == "EXIT")
            break;
        if (until.hasExpired())
            return false;
        s.step([&] { Button1Click(window.session()); });
        ++s.pressed;
    }
    s.finish();
    return true;
}

bool PreviewRun::done() const {
    return s_->done;
}

const PreviewShot& PreviewRun::shot() const {
    return s_->shot;
}

int PreviewRun::question() const {
    return s_->question;
}

PreviewShot renderQuestion(const QByteArray& questionFile, int question, const QString& pictures) {
    PreviewRun run(questionFile, question, pictures);
    run.advance(QDeadlineTimer(QDeadlineTimer::Forever));
    return run.shot();
}
