#pragma once

#include "Layout.h"

struct TestState;
class WindowModel;

// Whether a control reports pointer moves over it: the item labels, the question panel, the
// question number and its caption, the countdown display, the forward and exit buttons. Moves
// over any other control are lost.
bool reportsPointerMoves(Ctl c);

// A move reported by the window itself, in window coordinates.
void FormMouseMove(TestState& t, int x, int y);

// A move reported by control `c`, relative to its top-left corner; its `Left` and `Top` make
// it a window position. A control that reports no moves changes nothing.
void controlMouseMove(TestState& t, const WindowModel& w, Ctl c, int x, int y);
