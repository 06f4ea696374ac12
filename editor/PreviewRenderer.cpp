/*
 * Draws a question by letting a QuestionRender work in a scratch folder that holds the test and
 * the pictures. PreviewRun prepares both in its constructor, and the caller then repeats advance()
 * until it returns true and reads shot(). A failed preparation is kept as a ready result with an
 * error text, so callers handle it like a finished picture. renderQuestion() does the same in one
 * blocking call.
 */
#include "PreviewRenderer.h"

#include "ScratchFolder.h"
#include "Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <optional>

QString picturesFolder(const QString& testPath) {
    const QStringList candidates = {
        testPath.isEmpty() ? QString() : QFileInfo(testPath).absolutePath(),
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/knowledge-check/sample"),
#ifdef EDITOR_ASSETS_DIR
        QStringLiteral(EDITOR_ASSETS_DIR),
#endif
    };
    // The order of the candidates is their priority: the first folder that has the pictures wins.
    // An empty result means none has them.
    for (const QString& dir : candidates)
        if (ScratchFolder::hasPictures(dir))
            return QDir(dir).absolutePath();
    return {};
}

struct PreviewRun::State {
    int question = 0;
    // Why there is no preview, when the test could not be taken at all.
    std::optional<PreviewShot> failed;
    // The folder outlives the window that works in it.
    std::unique_ptr<ScratchFolder> folder;
    // Members are destroyed in reverse order, so this must stay declared below `folder`.
    std::unique_ptr<QuestionRender> render;
};

PreviewRun::PreviewRun(const QByteArray& questionFile, int question, const QString& pictures)
    : s_(std::make_unique<State>()) {
    s_->question = question;
    if (!ScratchFolder::hasPictures(pictures)) {
        s_->failed = PreviewShot{};
        s_->failed->error =
            QCoreApplication::translate("Preview",
                                        "нет картинок программы %1 и %2: просмотр невозможен")
                .arg(QLatin1String(files::kStartPicture), QLatin1String(files::kThenPicture));
        return;
    }
    s_->folder = std::make_unique<ScratchFolder>(questionFile, ScratchFolder::kNoRestart, pictures);
    if (!s_->folder->isValid()) {
        s_->failed = PreviewShot{};
        s_->failed->error =
            QCoreApplication::translate("Preview", "не удалось создать временную папку");
        return;
    }
    s_->render = std::make_unique<QuestionRender>(s_->folder->path(), question);
}

PreviewRun::~PreviewRun() = default;

// After a failed preparation `render` is null, so `failed` must be tested first. It also gives
// true at once, which ends the caller's loop.
bool PreviewRun::advance(const QDeadlineTimer& until) {
    return s_->failed || s_->render->advance(until);
}

const PreviewShot& PreviewRun::shot() const {
    return s_->failed ? *s_->failed : s_->render->picture();
}

int PreviewRun::question() const {
    return s_->question;
}

// The shot is returned by value because the run and its folder are gone when this returns.
PreviewShot renderQuestion(const QByteArray& questionFile, int question, const QString& pictures) {
    PreviewRun run(questionFile, question, pictures);
    run.advance(QDeadlineTimer(QDeadlineTimer::Forever));
    return run.shot();
}
