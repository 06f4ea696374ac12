/*
 * Starts a test and moves it on by a question at a time. Start and restart reset the window and
 * the state, load a look-ahead line and run the keyword chain; the forward command runs proverka
 * first, then the same chain, with the results screen before it on "EXIT".
 */
#include "StepDriver.h"

#include "AnswerCheck.h"
#include "QuestionPresentation.h"
#include "Session.h"
#include "TestEnd.h"
#include "TimeLimit.h"

namespace {

bool isStyleLine(const Bytes& line) {
    return line == "STYLE 1" || line == "STYLE 2" || line == "STYLE 3" || line == "STYLE 4";
}

// Start and restart are the same command.
void start(Session& s) {
    Nachalo(s);
    // advance tests the look-ahead line before reading anything, so it must be loaded here.
    s.readLine();
    advance(s);
    s.window.hide(Ctl::Button4);
    s.window.hide(Ctl::Image1);
}

} // namespace

void Nachalo(Session& s) {
    WindowModel& w = s.window;
    s.question_reader.open(s.path(files::kQuestions));
    for (Ctl c : layout::kRadioButtons)
        w.setChecked(c, false);
    for (Ctl c : layout::kCheckBoxes)
        w.setChecked(c, false);
    for (Ctl c : layout::kTextRows)
        w.setCaption(c, Bytes());
    s.state.question_no = 0;
    w.hide(Ctl::Button2);
    s.state.score = 0;
    for (Ctl c : layout::kResults)
        w.hide(c);
    w.hide(Ctl::ed_text);
    for (Ctl c : {Ctl::Button1, Ctl::Button3, Ctl::Panel1, Ctl::Label10, Ctl::Label9})
        w.show(c);
    SKOLIKO_VOPROSOV(s);
    s.state.running = true;
    for (Ctl c : layout::kTimeDisplay)
        w.show(c);
}

void advance(Session& s) {
    // Each test looks at the line the routine before it left.
    using Routine = ChainWatcher::Routine;
    // The tests follow the order of a question's sections: "STYLE 2" can lead through all four
    // routines in one call, "#" through the last three under the style already set. A keyword
    // whose test has passed waits for the next call.
    if (isStyleLine(s.state.line)) {
        s.routineStarts(Routine::what_style);
        what_style(s);
    }
    if (s.state.line == "#") {
        s.routineStarts(Routine::KAKOJ_VOPROS);
        KAKOJ_VOPROS(s);
    }
    if (s.state.line == "QWST:") {
        s.routineStarts(Routine::Napisatj_vopros);
        Napisatj_vopros(s);
    }
    if (s.state.line == "GOTHIC:") {
        s.routineStarts(Routine::VARIANTJ_OTVETOV);
        VARIANTJ_OTVETOV(s);
    }
}

void Button4Click(Session& s) {
    start(s);
}

void Button1Click(Session& s) {
    proverka(s);
    if (s.state.line == "EXIT")
        EXIT_1(s);
    // After EXIT_1 the line is still "EXIT", which matches no test, so nothing more is read.
    advance(s);
}

void Button2Click(Session& s) {
    start(s);
}
