#include "TimeLimit.h"

#include "AnswerCheck.h"
#include "Session.h"
#include "TestEnd.h"
#include "TextReader.h"

#include <string>

namespace {
constexpr int kSecondsPerQuestion = 20;
}

void SKOLIKO_VOPROSOV(Session& s) {
    TestState& t = s.state;
    TextReader counter; // a reader of its own: the question reader is not moved
    counter.open(s.path(files::kQuestions));
    // Every line "#" up to the line "EXIT" (or the end of the file) is a question.
    const int count = counter.countLinesUntil("#", "EXIT");
    t.question_count = count;
    t.time_total = count * kSecondsPerQuestion;
    t.time_left = t.time_total;
    counter.close();
    s.window.setCaption(Ctl::Label20, std::to_string(t.time_total));
    s.window.setCaption(Ctl::Label22, std::to_string(t.time_left));
    s.window.setProgressMax(t.time_total);
    s.window.setProgressPosition(t.time_left);
}

void Timer1Timer(Session& s) {
    TestState& t = s.state;
    --t.time_left;
    s.window.setCaption(Ctl::Label20, std::to_string(t.time_total));
    s.window.setCaption(Ctl::Label22, std::to_string(t.time_left));
    s.window.setProgressPosition(t.time_left);
    // Only a test under way ends here; once its results are shown the countdown goes on
    // unseen and ends nothing.
    if (t.time_left == 0 && t.running) {
        EXIT_1(s);
        proverka(s);
    }
}
