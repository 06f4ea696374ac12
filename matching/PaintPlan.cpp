#include "PaintPlan.h"

#include "TestState.h"

namespace {

// The frame runs along the edges of a window 688 by 446, half the pen inside it.
constexpr int kFrameRight = 688;
constexpr int kFrameBottom = 446;

void add(PaintPlan& plan, int x1, int y1, int x2, int y2, const Pen& pen) {
    plan.lines[static_cast<size_t>(plan.lineCount++)] = {x1, y1, x2, y2, pen};
}

} // namespace

PaintPlan planPaint(const TestState& t, bool startScreen) {
    PaintPlan plan;
    plan.startPicture = startScreen;
    Pen pen = kRedPen;
    add(plan, 0, 0, 0, kFrameBottom, pen);
    add(plan, 0, 0, kFrameRight, 0, pen);
    add(plan, kFrameRight, kFrameBottom, 0, kFrameBottom, pen);
    add(plan, kFrameRight, kFrameBottom, kFrameRight, 0, pen);
    if (t.linking && kBandTop < t.mouse_y && t.mouse_y < kBandBottom) {
        // Red 6 under green 4: a green line edged with red.
        add(plan, t.anchor_x, t.anchor_y, t.mouse_x, t.mouse_y, pen);
        pen = kGreenPen;
        add(plan, t.anchor_x, t.anchor_y, t.mouse_x, t.mouse_y, pen);
    }
    // The pair lines take the pen as the band left it.
    for (int i = 0; i < 4; ++i) {
        if (t.pair_count > i) {
            const Segment& s = t.pair_lines[static_cast<size_t>(i)];
            add(plan, s.x1, s.y1, s.x2, s.y2, pen);
        }
    }
    return plan;
}
