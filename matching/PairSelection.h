#pragma once

#include "Layout.h"

struct TestState;
class WindowModel;

// Half a label's height for the vertical middle of a line end: rounded to the nearest whole
// number, an exact half going to the even neighbour (24 and 25 give 12, 27 gives 14).
int halfHeight(int height);

// The click handlers of the eight item labels of a matching question. `soo_1Click`..
// `soo_4Click` are one operation on their own left item, `var_1Click`..`var_4Click` one
// operation on their own right item.
void leftItemClick(TestState& t, WindowModel& w, Ctl item);
void rightItemClick(TestState& t, WindowModel& w, Ctl item);
// The click handler of any of the eight item labels.
void itemClick(TestState& t, WindowModel& w, Ctl item);

// The cursor refresh: the column to be clicked next shows the hand pointer.
void refreshItemCursors(const TestState& t, WindowModel& w);
