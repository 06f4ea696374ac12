#!/usr/bin/env bash
# Measures the test editor on a big test (QUESTIONS, default 5000): one keystroke in a field,
# from the key event to the editor idle again, in wall and CPU time; the check and preview
# that run after the pause; and opening the file. RUNS windows (default 7), on a virtual
# screen of 1024 by 768. BUILD names the build folder (default build/bench).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$repo/build/bench}"

if [ -z "${MEASURE_ON_SCREEN:-}" ]; then
    MEASURE_ON_SCREEN=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target bench_editor -j 2 >/dev/null
"$build/bench/bench_editor" "${QUESTIONS:-5000}" "${RUNS:-7}"
