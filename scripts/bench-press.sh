#!/usr/bin/env bash
# The forward press through the program's real window on a test of QUESTIONS questions of the
# four styles (default 400), against the engine's own press on a window model, in one run.
# Under a display (an X server or xvfb-run) the window is a real X window; without one it is
# Qt's offscreen platform. Prints the median and mean of each and the paints a press causes.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$repo" -B "$repo/build/bench" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON >/dev/null
cmake --build "$repo/build/bench" --target bench_press -j "$(nproc)" >/dev/null
if [ -n "${DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
fi
ASSETS_DIR="$repo/assets" "$repo/build/bench/bench/bench_press" "${QUESTIONS:-400}"
