#include "PairSelection.h"

#include "TestState.h"
#include "WindowModel.h"

#include <algorithm>

int halfHeight(int height) {
    int half = height / 2;
    if (height % 2 != 0 && half % 2 != 0)
        ++half;
    return half;
}

void leftItemClick(TestState& t, WindowModel& w, Ctl item) {
    const ControlState& label = w[item];
    t.linking = true;
    // Two pixels right of the label's right edge, at its vertical middle.
    t.anchor_x = label.left + label.width + 2;
    t.anchor_y = label.top + halfHeight(label.height);
    w.setEnabled(item, false);
    // Four slots only; with all four filled no left item is enabled any more.
    if (t.pair_count >= 0 && t.pair_count < 4)
        t.picked_pairs[static_cast<size_t>(t.pair_count)].left = label.caption;
}

void rightItemClick(TestState& t, WindowModel& w, Ctl item) {
    // A right item waits for a picked left item; there are four slots only.
    if (!t.linking || t.pair_count < 0 || t.pair_count > 3)
        return;
    const ControlState& label = w[item];
    const auto slot = static_cast<size_t>(t.pair_count);
    t.pair_count += 1;
    // Two pixels left of the label's left edge, at its vertical middle.
    t.pair_lines[slot] = {t.anchor_x, t.anchor_y, label.left - 2,
                          label.top + halfHeight(label.height)};
    t.linking = false;
    w.setEnabled(item, false);
    t.picked_pairs[slot].right = label.caption;
}

void itemClick(TestState& t, WindowModel& w, Ctl item) {
    if (std::find(layout::kLeftItems.begin(), layout::kLeftItems.end(), item) !=
        layout::kLeftItems.end())
        leftItemClick(t, w, item);
    else
        rightItemClick(t, w, item);
}

void refreshItemCursors(const TestState& t, WindowModel& w) {
    const Cursor right = t.linking ? Cursor::Hand : Cursor::Default;
    const Cursor left = t.linking ? Cursor::Default : Cursor::Hand;
    for (Ctl c : layout::kRightItems)
        w.setCursor(c, right);
    for (Ctl c : layout::kLeftItems)
        w.setCursor(c, left);
}
