#pragma once

#include "Cp1251.h"

#include <array>
#include <cstdint>

struct ItemPair {
    Bytes left;
    Bytes right;
    bool operator==(const ItemPair&) const = default;
};

struct Segment {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    bool operator==(const Segment&) const = default;
};

// The run-time values of a test, shared by the test engine and the matching board.
// Options, pairs and lines are numbered from 1 in the routines; the arrays from 0.
struct TestState {
    std::int32_t question_no = 0;
    std::int32_t score = 0;
    // 1 check boxes, 2 radio buttons, 3 matching, 4 typed answer; 0 after a typed answer is checked
    std::int32_t style = 1;
    std::int32_t right_radio = 1;
    std::array<bool, 4> marks{};
    Bytes line; // the look-ahead line: the line of the question file read last
    Bytes right_text;

    bool linking = false;
    std::int32_t pair_count = 0;
    std::array<ItemPair, 4> key_pairs{};
    std::array<ItemPair, 4> picked_pairs{};
    std::array<Segment, 4> pair_lines{};
    std::int32_t anchor_x = 0;
    std::int32_t anchor_y = 0;
    std::int32_t mouse_x = 0;
    std::int32_t mouse_y = 0;

    std::int32_t question_count = 0;
    std::int32_t time_total = 0; // seconds
    std::int32_t time_left = 0;  // seconds; goes below 0 when nothing resets it

    // A test is under way: started and its results not yet shown. Only then may the
    // countdown end it.
    bool running = false;

    bool operator==(const TestState&) const = default;
};
