/*
 * Drives the start and intro through the model's setters alone, so a step repeating a present
 * value, such as hiding a hidden container, marks nothing.
 */
#include "WindowSteps.h"

#include "WindowModel.h"

namespace windowsteps {

void introBegins(WindowModel& w, bool clip) {
    w.setWidth(layout::kIntroWidth);
    if (!clip) {
        w.setWidth(layout::kWorkWidth);
        w.hide(Ctl::OleContainer1);
    }
}

void introHandsOver(WindowModel& w) {
    w.setWidth(layout::kWorkWidth);
    w.setEnabled(Ctl::Button4, true);
    w.hide(Ctl::OleContainer1);
    w.setShown(false);
}

void signedIn(WindowModel& w) {
    w.setShown(true);
}

} // namespace windowsteps
