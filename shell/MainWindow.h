#pragma once

#include "ControlWidgets.h"
#include "EventGate.h"
#include "LogWriter.h"
#include "PaintPlan.h"
#include "RandomSource.h"
#include "Session.h"
#include "WindowModel.h"

#include <QDir>
#include <QPixmap>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

class QAudioOutput;
class QIODevice;
class QMediaPlayer;
class RemoteSide;
class QVideoWidget;
class SignInDialog;

// The main window: builds its controls from the layout, hands every event to the engine
// through one gate, and after each event brings the widgets in line with the window model.
class MainWindow : public QWidget, private TextMeasure {
    Q_OBJECT
public:
    // Builds the window with all its controls as the layout lists them; the timers start
    // ticking. Every file the window and its engine open is in `folder`.
    explicit MainWindow(const QString& folder);
    ~MainWindow() override;

    // Runs the create handler, reporting a failure in the standard error box.
    void create();

    void setSignInDialog(SignInDialog* dialog) { form2_ = dialog; }
    SignInDialog* signInDialog() const { return form2_; }

    // In a lesson over the network the teacher's computer runs the routines: the window hands
    // every button, item click and answer to `remote` and runs no routine itself; the countdown
    // is the teacher's computer's too.
    void setRemote(RemoteSide* remote) { remote_ = remote; }
    RemoteSide* remote() const { return remote_; }

    // Shows the window for the first time, centred on the screen.
    void showCentred();

    Session& session() { return session_; }
    WindowModel& model() { return model_; }
    EventGate& gate() { return gate_; }
    QWidget* control(Ctl c) const { return widgets_[c]; }
    QTimer& timer(Ctl c);
    const QPixmap& startPicture() const { return start_picture; }
    int introTicks() const { return intro_ticks; }
    QMediaPlayer* player() const { return player_.get(); }

    // The handlers of the shell.
    void FormCreate();
    // The create handler on pictures and a clip that came from the teacher's computer (`clip`
    // may be null: none). A picture that is not a bitmap fails as a file would.
    void FormCreateFrom(const QByteArray& startPicture, const QByteArray& thenPicture,
                        QIODevice* clip);
    void Timer2Timer();
    void Button3Click();

    // Ends the intro at once, as its last tick would: for a try of a test in the editor.
    void skipIntro();
    // Ends the intro without its last tick's steps: a window that comes back to an attempt
    // already signed in takes its state from the teacher's computer.
    void endIntroQuietly();

    // The OK steps of the sign-in dialog after the name check: store the name, show this
    // window, open the results log and write the name line.
    void signIn(const Bytes& name);
    const Bytes& studentName() const { return student_name; }

    // Brings the widgets in line with what changed in the model.
    void sync();

    // What follows every event: the repaint timer's work, then the sync of the widgets.
    void afterEvent();

    // What a paint of the window's own surface draws now.
    PaintPlan paintPlan() const;

    // Writes out and closes the results log when the program ends any other way than by the
    // exit button; nothing is reported, there being no window left to report in.
    void closeLogOnExit();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TextSize textSize(Ctl control, const Bytes& caption) const override;
    void connectHandlers();
    void connectMatchingBoard();
    // Runs the handler through the gate each time the sender signals.
    template <class Sender, class Signal, class Handler>
    void route(Sender* sender, Signal signal, Handler handler) {
        connect(sender, signal, this, [this, handler] { gate_.run(handler); });
    }
    void applyWindow();
    // A repaint where the drawing changes, then the cursor refresh of the item labels. Nothing
    // but an event can change either, so it runs after each one instead of on a clock.
    void invalTimer();
    // Reports a failure of the intro clip, at its open or while it plays.
    void watchClip();
    // The create handler's work once the pictures are loaded: the clip from `clipFile` (a
    // path) or `clipDevice`, or none when both are empty.
    void createWith(const QString& clipFile, QIODevice* clipDevice);
    void setStartPicture(QPixmap picture);
    // A button or item click: the teacher's computer's, or the routine's here.
    void clicked(Ctl c);
    // The path of one of the fixed files in the working folder.
    QString inFolder(const char* name) const;

    WindowModel model_;
    QDir folder_;
    LogWriter log_;
    ClockRandom random_;
    Session session_;
    EventGate gate_;
    ControlWidgets widgets_;
    std::array<QTimer, 3> timers_;
    std::unique_ptr<QMediaPlayer> player_;
    QAudioOutput* audio_ = nullptr;
    QVideoWidget* video_ = nullptr;
    SignInDialog* form2_ = nullptr;
    RemoteSide* remote_ = nullptr;
    bool placed_ = false;
    // The drawing the screen shows once the repaints already asked for are done, and the part
    // of the surface the next repaint must cover.
    PaintPlan scheduledPlan_;
    QRegion pendingArea_;

    // Program-wide values of the shell.
    int intro_ticks = 0;
    QPixmap start_picture;
    QPixmap then_picture;
    Bytes student_name;
};
