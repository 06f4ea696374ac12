/*
 * Keeps the pointer's latest position in the test state, in window coordinates, where planPaint
 * reads it for the rubber band's free end.
 */
#include "PointerTracking.h"

#include "TestState.h"
#include "WindowModel.h"

#include <algorithm>

namespace {

constexpr std::array<Ctl, 20> kReporting{
    Ctl::soo_1,   Ctl::soo_2,   Ctl::soo_3,   Ctl::soo_4,   Ctl::var_1,
    Ctl::var_2,   Ctl::var_3,   Ctl::var_4,   Ctl::Panel1,  Ctl::Label9,
    Ctl::Label10, Ctl::Label20, Ctl::Label21, Ctl::Label22, Ctl::Label23,
    Ctl::Label24, Ctl::Label25, Ctl::Button1, Ctl::Button3, Ctl::ProgressBar1,
};

} // namespace

bool reportsPointerMoves(Ctl c) {
    return std::find(kReporting.begin(), kReporting.end(), c) != kReporting.end();
}

void FormMouseMove(TestState& t, int x, int y) {
    t.mouse_x = x;
    t.mouse_y = y;
}

void controlMouseMove(TestState& t, const WindowModel& w, Ctl c, int x, int y) {
    if (!reportsPointerMoves(c))
        return;
    // For a control at left 100, top 210, a move at 5, 8 is stored as 105, 218.
    FormMouseMove(t, w[c].left + x, w[c].top + y);
}
