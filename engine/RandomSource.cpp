/*
 * Draws evenly distributed whole numbers from a Mersenne Twister, seeded from two clocks combined;
 * draw needs n of at least 1.
 */
#include "RandomSource.h"

#include <chrono>

void ClockRandom::seedFromClock() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count() ^
                       std::chrono::system_clock::now().time_since_epoch().count();
    engine_.seed(static_cast<std::mt19937::result_type>(ticks));
}

int ClockRandom::draw(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(engine_);
}
