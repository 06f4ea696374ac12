/*
 * Scores the answer on screen and logs the verdict. proverka writes the question's header, hands
 * over to the one check that fits the style, and ends the log entry; each check reads the answer
 * from the window or the picked pairs, adds to the shared score and then resets some controls or
 * state.
 */
#include "AnswerCheck.h"

#include "LogLines.h"
#include "Session.h"

namespace {

// `option` counts from 0, while the log numbers options from 1.
void logVerdict(Session& s, size_t option, bool right) {
    s.log.log_line(loglines::optionVerdict(static_cast<int>(option) + 1, right));
}

void checkTyped(Session& s) {
    TestState& t = s.state;
    WindowModel& w = s.window;
    const Bytes& typed = w[Ctl::ed_text].caption;
    s.log.log_line(loglines::rightAnswerLine(t.right_text));
    s.log.log_line(loglines::typedAnswerLine(typed));
    // Compared byte for byte, so a different letter case or an extra blank makes the answer wrong.
    const bool right = typed == t.right_text;
    if (right)
        t.score += 4;
    s.log.log_line(loglines::typedVerdict(right));
    w.hide(Ctl::ed_text);
    t.style = 0;
    s.readLine();
}

void checkSeveral(Session& s) {
    TestState& t = s.state;
    // Each box that agrees with its mark earns a point, an unticked wrong option included. With
    // options 1 and 3 marked and only 1 ticked, options 1, 2 and 4 agree: 3 points.
    for (size_t i = 0; i < 4; ++i) {
        const bool right = s.window[layout::kCheckBoxes[i]].checked == t.marks[i];
        if (right)
            t.score += 1;
        logVerdict(s, i, right);
    }
    for (Ctl c : layout::kRadioButtons)
        s.window.setChecked(c, false);
}

void checkOne(Session& s) {
    TestState& t = s.state;
    bool right = false;
    for (size_t i = 0; i < 4; ++i) {
        // The mark, the button and right_radio must all name the same option. As right_radio
        // equals one number only, the 4 points are added at most once.
        if (t.marks[i] && s.window[layout::kRadioButtons[i]].checked &&
            t.right_radio == static_cast<int>(i) + 1) {
            t.score += 4;
            right = true;
        }
    }
    s.log.log_line(loglines::singleVerdict(right));
    for (Ctl c : layout::kCheckBoxes)
        s.window.setChecked(c, false);
}

void checkMatching(Session& s) {
    TestState& t = s.state;
    WindowModel& w = s.window;
    for (size_t i = 0; i < 4; ++i) {
        bool matched = false;
        // Each key pair is looked for among all the picked ones, so the order in which the pupil
        // made the pairs does not matter.
        for (const ItemPair& picked : t.picked_pairs) {
            if (picked.left == t.key_pairs[i].left && picked.right == t.key_pairs[i].right) {
                t.score += 1;
                matched = true;
            }
        }
        logVerdict(s, i, matched);
    }
    t.pair_count = 0;
    t.linking = false;
    for (Ctl c : layout::kLeftItems)
        w.setEnabled(c, true);
    for (Ctl c : layout::kRightItems)
        w.setEnabled(c, true);
    for (Ctl c : layout::kLeftItems)
        w.hide(c);
    for (Ctl c : layout::kRightItems)
        w.hide(c);
    // Cleared only after the loop above has scored them.
    t.picked_pairs = {};
}

} // namespace

void proverka(Session& s) {
    TestState& t = s.state;
    // Logged before the checks, because checkTyped sets the style to 0 and the header would then
    // show that.
    s.log.log_line(loglines::questionHeader(t.question_no, t.style));
    // Tried in the order 4, 1, 2, 3; the typed-answer branch sets the style to 0, so at most
    // one branch runs.
    if (t.style == 4)
        checkTyped(s);
    if (t.style == 1)
        checkSeveral(s);
    if (t.style == 2)
        checkOne(s);
    if (t.style == 3)
        checkMatching(s);
    s.log.endOfEntry();
}
