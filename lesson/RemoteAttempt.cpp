/*
 * Carries one pupil's attempt on the server, turning the events that arrive from the pupil's
 * window into calls of the engine's handlers. The work starts with open(), then begin(), and the
 * phase moves from Intro through SigningIn and Live to Ended. Clicks, ticks and sign-in go through
 * run(), which turns an exception into text and refreshes the item cursors. The handlers work on
 * one shared session, window model and log, and changes() collects what they altered for sending.
 * Beside the log a side file records the pupil's choices, and its failures are only printed.
 */
#include "RemoteAttempt.h"

#include "LogLines.h"
#include "PairSelection.h"
#include "StepDriver.h"
#include "TimeLimit.h"
#include "WindowSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

// The session is built from the folder's path, the model, the log and the random source, so those
// members must stay declared before session_ in the class.
RemoteAttempt::RemoteAttempt(const QString& classFolder, const QString& computer,
                             RandomSource* random)
    : computer_(computer)
    , lab_(classFolder, computer)
    , ownRandom_(random == nullptr)
    , session_(QFile::encodeName(lab_.computerFolder()).toStdString(), model_, log_,
               random != nullptr ? *random : clockRandom_) {}

RemoteAttempt::~RemoteAttempt() {
    // An attempt destroyed without "Выход" still gets its log written out. This body runs before
    // the members are destroyed, so log_ and lab_ are still usable.
    closeOnExit();
}

QString RemoteAttempt::open(const std::function<bool()>& interrupted) {
    // Only lab_ and log_ are handed over here, which matters because this call runs on a worker
    // thread.
    return lab_.open(log_, interrupted);
}

void RemoteAttempt::begin() {
    // As the window is built and first shown; its labels are measured by the pupil's window.
    model_.touchAll();
    model_.setShown(true);
    // A source passed in by the caller keeps its own sequence.
    if (ownRandom_)
        clockRandom_.seedFromClock();
    windowsteps::introBegins(model_, hasClip());
}

QString RemoteAttempt::tick() {
    // After end() the log and the question reader are closed, so the timer routine must not run
    // again.
    if (phase_ == Phase::Ended)
        return {};
    return run([this] { Timer1Timer(session_); });
}

// An empty result has two meanings: for a missing clip `error` is left untouched, while a file
// that cannot be opened or is too large fills it.
std::optional<QByteArray> RemoteAttempt::file(net::FileKind kind, QString* error) const {
    const char* name = kind == net::FileKind::StartPicture  ? files::kStartPicture
                       : kind == net::FileKind::ThenPicture ? files::kThenPicture
                                                            : files::kIntroClip;
    QFile file(QDir(lab_.computerFolder()).filePath(QString::fromLatin1(name)));
    if (kind == net::FileKind::Clip && !file.exists())
        return std::nullopt;
    // The size is checked before anything is read into memory; a file of exactly kMaxFileSize
    // still passes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > net::kMaxFileSize) {
        // The words the program uses for a picture it cannot open.
        if (error != nullptr)
            *error =
                QStringLiteral("Cannot open file \"%1\". %2")
                    .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()),
                         file.isOpen() ? QStringLiteral("File too large") : file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

bool RemoteAttempt::hasClip() const {
    return QFileInfo::exists(
        QDir(lab_.computerFolder()).filePath(QString::fromLatin1(files::kIntroClip)));
}

QString RemoteAttempt::run(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        // What the step did before it threw stays done, and the cursor refresh below is skipped.
        return QString::fromUtf8(e.what());
    }
    // What follows every event in the program's window.
    refreshItemCursors(session_.state, model_);
    return {};
}

// The phase moves on even if the step failed, unlike signIn(), which needs success to reach Live.
QString RemoteAttempt::introDone() {
    const QString error = run([this] { windowsteps::introHandsOver(model_); });
    phase_ = Phase::SigningIn;
    return error;
}

QString RemoteAttempt::signIn(const Bytes& name) {
    const QString error = run([this, &name] {
        windowsteps::signedIn(model_);
        log_.open_log(session_.path(files::kResultsLog));
        const Bytes nameLine = loglines::nameLine(name);
        log_.log_line(nameLine);
        log_.endOfEntry();
        // The attempt's lines in the side file are tied to the log's by where its name line
        // starts: the log is written out to here.
        const QFileInfo log(QFile::decodeName(session_.path(files::kResultsLog).c_str()));
        // With a log of 500 bytes and a name line of 20, the line starts at 500 - 20 - 2 = 478.
        const long long offset = log.size() - static_cast<long long>(nameLine.size()) - 2; // CR LF
        // The inner try keeps a side file failure away from run(), so the sign-in still succeeds.
        try {
            choices_.open(session_.path(choices::kFileName));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qwst-serve: %s: %s\n", choices::kFileName, e.what());
        }
        pupil_ = name;
        nameOffset_ = offset;
        noteChoice(choices::attemptLine(offset, name));
    });
    if (error.isEmpty())
        phase_ = Phase::Live;
    return error;
}

QString RemoteAttempt::click(Ctl c) {
    // A hidden or disabled control takes no click in the window either.
    if (!model_[c].visible || !model_[c].enabled)
        return {};
    return run([this, c] {
        switch (c) {
        case Ctl::Button4:
            Button4Click(session_);
            break;
        case Ctl::Button1: {
            // The choice is captured before Button1Click, which may change the state it is read
            // from. The line is written only afterwards, so a click that throws records nothing.
            const choices::Given given = choices::given(session_.state, model_);
            Button1Click(session_);
            noteChoice(choices::questionLine(given));
            break;
        }
        case Ctl::Button2:
            Button2Click(session_);
            // The test again on the same log, under the same name line: the side file opens
            // another attempt tied to that line.
            noteChoice(choices::attemptLine(nameOffset_, pupil_));
            break;
        case Ctl::Button3:
            end();
            break;
        default:
            itemClick(session_.state, model_, c);
        }
    });
}

void RemoteAttempt::noteChoice(const Bytes& line) {
    if (!choices_.isOpen())
        return;
    try {
        choices_.append(line);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qwst-serve: %s: %s\n", choices::kFileName, e.what());
        // Closing after the first failed line makes later calls return at the isOpen test, so the
        // failure is not printed for every question.
        choices_.close();
    }
}

// Reached through run(): if a close throws, the phase stays as it was and the lab folder is not
// let go.
void RemoteAttempt::end() {
    session_.question_reader.close();
    log_.close_log();
    choices_.close();
    phase_ = Phase::Ended;
    lab_.letGo();
}

// A report about a hidden or disabled control is dropped, as in click().
void RemoteAttempt::checked(Ctl c, bool on) {
    if (model_[c].visible && model_[c].enabled)
        model_.recordChecked(c, on);
}

void RemoteAttempt::typed(const Bytes& text) {
    if (model_[Ctl::ed_text].visible && model_[Ctl::ed_text].enabled)
        model_.recordText(Ctl::ed_text, text);
}

// Taken for hidden controls too. The item clicks compute their line ends from these positions and
// sizes.
void RemoteAttempt::geometry(const net::Geometry& g) {
    model_.recordGeometry(g.control, g.left, g.top, g.width, g.height);
}

std::vector<QByteArray> RemoteAttempt::changes(bool all) {
    return net::encode(net::takeChanges(model_, session_.state, lastBoard_, all));
}

void RemoteAttempt::closeOnExit() {
    // The destructor calls this as well, so the log may already have been closed by end() or an
    // earlier call.
    if (log_.isOpen())
        log_.writeOutAndClose();
    lab_.letGo();
}
