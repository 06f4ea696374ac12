#include "QuestionRender.h"

#include "Cp1251.h"
#include "Layout.h"
#include "MainWindow.h"
#include "StepDriver.h"

#include <QMessageBox>
#include <functional>

struct QuestionRender::State {
    // Where the run stands; each stage is one slice at most.
    enum class Stage { Window, SignIn, Start, Press };
    Stage stage = Stage::Window;
    QString folder;
    int question = 0;
    int pressed = 0;
    int failures = 0;
    bool done = false;
    QuestionPicture picture;
    std::unique_ptr<MainWindow> window;

    // The error boxes the window has opened; the picture takes their text instead.
    void closeBoxes() {
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            delete box;
    }

    // One handler through the window's gate, a failure taken into the picture.
    void step(const std::function<void()>& handler) {
        window->gate().run(handler);
        if (window->gate().failures() != failures) {
            failures = window->gate().failures();
            picture.error = window->gate().lastFailure();
            closeBoxes();
        }
    }

    // The window, made and shown off screen past its intro; what its create handler reports is
    // not the test's and is left out.
    void makeWindow() {
        window = std::make_unique<MainWindow>(folder);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        for (Ctl t : {Ctl::Timer1, Ctl::Timer2, Ctl::inval})
            window->timer(t).stop();
        window->create();
        closeBoxes();
        failures = window->gate().failures();
        window->showCentred();
        window->skipIntro();
    }

    void finish() {
        window->afterEvent();
        picture.shownNumber = window->session().state.question_no;
        picture.image = window->grab().toImage();
        window->closeLogOnExit();
        window.reset();
        done = true;
    }
};

QuestionRender::QuestionRender(const QString& folder, int question)
    : s_(std::make_unique<State>()) {
    s_->folder = folder;
    s_->question = question;
}

QuestionRender::~QuestionRender() {
    if (s_->window)
        s_->window->closeLogOnExit();
}

bool QuestionRender::advance(const QDeadlineTimer& until) {
    State& s = *s_;
    if (s.done)
        return true;
    if (s.stage == State::Stage::Window) {
        s.makeWindow();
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
    // Every slice gets on by one step at least, however little time it was given.
    bool movedOn = false;
    if (s.stage == State::Stage::Start) {
        s.step([&] { Button4Click(window.session()); });
        s.stage = State::Stage::Press;
        movedOn = true;
    }
    while (s.pressed < s.question && s.picture.error.isEmpty()) {
        if (window.session().state.line == "EXIT")
            break;
        if (movedOn && until.hasExpired())
            return false;
        s.step([&] { Button1Click(window.session()); });
        ++s.pressed;
        movedOn = true;
    }
    s.finish();
    return true;
}

bool QuestionRender::done() const {
    return s_->done;
}

const QuestionPicture& QuestionRender::picture() const {
    return s_->picture;
}

QuestionPicture renderQuestion(const QString& folder, int question) {
    QuestionRender render(folder, question);
    render.advance(QDeadlineTimer(QDeadlineTimer::Forever));
    return render.picture();
}
