#pragma once

#include <cstdint>
#include <random>

// The program's pseudo-random source: a whole number from 0 to n - 1.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual int draw(int n) = 0;
};

// The generator the program runs with: the same sequence in every run until it is seeded.
class ClockRandom : public RandomSource {
public:
    void seedFromClock();
    int draw(int n) override;

private:
    std::mt19937 engine_;
};
