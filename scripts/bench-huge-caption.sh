#!/usr/bin/env bash
# Measures a huge caption of each kind (question row, check box, radio button, left item, right
# item) against a short one: showing the question, a repaint of the whole window, a click on
# the control, and the peak memory of the process (each kind in its own process). Offscreen.
#   scripts/bench-huge-caption.sh [BYTES]   (default 52428800, 50 MB)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bytes="${1:-52428800}"
build="${BENCH_BUILD_DIR:-$repo/build/bench}"

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF \
    > /dev/null
cmake --build "$build" --target bench_caption -j "$(nproc)" > /dev/null

export ASSETS_DIR="$repo/assets"
for kind in row checkbox radio left right; do
    for size in 10 "$bytes"; do
        "$build/bench/bench_caption" "$kind" "$size" 2> /dev/null
    done
done
