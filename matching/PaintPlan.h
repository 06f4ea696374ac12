#pragma once

#include <array>
#include <cstdint>

struct TestState;

// The pen of the window's drawing surface: a solid line of one colour and width.
struct Pen {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    int width = 1;
    bool operator==(const Pen&) const = default;
};

inline constexpr Pen kRedPen{255, 0, 0, 6};
inline constexpr Pen kGreenPen{0, 128, 0, 4};

struct PlannedLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    Pen pen; // the pen as it stands when the line is drawn
    bool operator==(const PlannedLine&) const = default;
};

// What one paint of the window's own surface draws, in order: the start picture or not, then
// the lines, each with the pen in effect when it is drawn. At most ten lines: the frame's four,
// the rubber band's two strokes and four pair lines.
struct PaintPlan {
    bool startPicture = false;
    std::array<PlannedLine, 10> lines{};
    int lineCount = 0;

    bool operator==(const PaintPlan&) const = default;
};

// The rows strictly between these two hold the item labels: only there does the rubber band
// follow the pointer. 200 is the last row of the question panel, 368 the first below the
// bottom item row.
inline constexpr int kBandTop = 200;
inline constexpr int kBandBottom = 368;

// The plan of `FormPaint` from the test state and the start-screen flag (the visibility of
// `Image1`).
PaintPlan planPaint(const TestState& t, bool startScreen);
