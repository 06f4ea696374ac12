#pragma once

#include "ChoiceLines.h"
#include "LabFolder.h"
#include "LogWriter.h"
#include "Protocol.h"
#include "RandomSource.h"
#include "Session.h"
#include "WindowModel.h"

#include <QObject>
#include <functional>
#include <optional>

// One pupil's attempt in a lesson over the network, run on the teacher's computer with the
// engine's own routines in the computer's folder of the class folder, on the copy of the test
// made when the pupil connected, exactly as the program runs it on the pupil's computer: the
// same log, written out as each question is checked. The pupil's window only shows it: what
// changes in this window model goes to that window (`changes`), what the pupil does comes here.
//
// Every event returns the text of the error box the program would show, "" when none: the
// routine stops where it failed and what it did before stays done, as in the program.
class RemoteAttempt : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        Intro,     // the pupil's window plays the intro
        SigningIn, // the intro handed over: the sign-in dialog is up
        Live,      // signed in: the test runs until "Выход"
        Ended,     // "Выход" went through: the log is closed
    };

    // `random` (kept by the caller) stands in for the clock-seeded draw, for tests.
    RemoteAttempt(const QString& classFolder, const QString& computer,
                  RandomSource* random = nullptr);
    ~RemoteAttempt() override;

    // Makes the computer's folder ready as a computer of the lab does at its start (the copy of
    // the test, the log held, the lock file taken). Blocks on the file system: the server runs
    // it on a worker thread. Returns "" or the text of the failure.
    QString open(const std::function<bool()>& interrupted = {});

    // On the server's thread after open(): the window as the program builds it, shown, and the
    // create handler's window steps.
    void begin();

    // One tick of the countdown's clock, once a second from the server's one clock for every
    // attempt; the text of the error box, "" when none.
    QString tick();
    // The slot of the second its ticks come in (the server spreads its attempts over them).
    int clockSlot = 0;

    const QString& computer() const { return computer_; }
    Phase phase() const { return phase_; }

    // A file of the test the pupil's window needs (the pictures, the clip) read from the
    // computer's folder; nothing for a clip that is not there. A picture that cannot be read
    // gives the program's own text of the failure in `error`.
    std::optional<QByteArray> file(net::FileKind kind, QString* error) const;
    bool hasClip() const;

    QString introDone();
    QString signIn(const Bytes& name);
    QString click(Ctl control);
    void checked(Ctl control, bool on);
    void typed(const Bytes& text);
    void geometry(const net::Geometry& g);

    // What changed since the last call, as the payloads of Changes frames; `all` for a window
    // that comes (back) and needs everything.
    std::vector<QByteArray> changes(bool all);

    // The program's end without "Выход" (the server stops): the log written out and closed, the
    // lock file given up.
    void closeOnExit();

    // The window model, for tests.
    const WindowModel& model() const { return model_; }
    const TestState& state() const { return session_.state; }

private:
    // Runs `step` as the event gate does: a failure becomes the box's text.
    QString run(const std::function<void()>& step);
    void end();
    // The side file of what the pupil chose: a line, where the file can be written. It serves
    // the report only, so a failure of it never stops the attempt.
    void noteChoice(const Bytes& line);

    QString computer_;
    LabFolder lab_;
    WindowModel model_;
    LogWriter log_;
    ClockRandom clockRandom_;
    bool ownRandom_;
    Session session_;
    choices::ChoiceFile choices_;
    // The pupil's name and where its line starts in the log, for the side file's attempts.
    Bytes pupil_;
    long long nameOffset_ = 0;
    net::Board lastBoard_;
    Phase phase_ = Phase::Intro;
};
