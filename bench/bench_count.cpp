// Times the counting pass that starts every test, and the whole start command, on the question
// file QWST.TVX of the folder it is given. Run by scripts/bench-count.sh; not a test.
#include "LogWriter.h"
#include "RandomSource.h"
#include "Session.h"
#include "StepDriver.h"
#include "TimeLimit.h"
#include "WindowModel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// The best of `runs` timings, in milliseconds.
double bestOf(int runs, const std::function<void()>& step) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        step();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    WindowModel window;
    LogWriter log;
    ClockRandom random;
    Session s(argv[1], window, log, random);
    const double count = bestOf(runs, [&] { SKOLIKO_VOPROSOV(s); });
    const double start = bestOf(runs, [&] { Button4Click(s); });
    std::printf("questions %d\ncount_ms %.1f\nstart_ms %.1f\n", s.state.question_count, count,
                start);
    return 0;
}
