#pragma once

#include "RandomSource.h"
#include "WindowModel.h"

#include <deque>

// Ten pixels a byte, 24 high: enough to see which edge of a label stays put.
class FixedMeasure : public TextMeasure {
public:
    TextSize textSize(Ctl, const Bytes& caption) const override {
        return {static_cast<int>(caption.size()) * 10, 24};
    }
};

// Draws the values it is given, then 0.
class ScriptedRandom : public RandomSource {
public:
    std::deque<int> values;
    int draw(int n) override {
        if (values.empty())
            return 0;
        const int v = values.front();
        values.pop_front();
        return v % n;
    }
};
