#!/usr/bin/env bash
# Measures the teacher's lab window (qwst-class) on lab folders made in a temporary folder:
#   - 30 computers: how long a line written on a computer takes to reach the table, with the
#     system's change notifications and by polling alone (as on a network share), and the
#     window's CPU between changes;
#   - 1,000 computers with 1 MB logs: the first view and --print, the CPU of a poll round with
#     nothing changed, and memory;
#   - memory against the logs' size: 100 computers with 1 MB logs and with 8 MB logs.
# Usage: scripts/measure-lab.sh [BUILD_DIR]   (configured here with -DBUILD_BENCHMARKS=ON)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$repo/build/lab-measure}")"

if [ -z "${MEASURE_ON_SCREEN:-}" ]; then
    MEASURE_ON_SCREEN=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build"
fi

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j2 --target bench_lab qwst-class >/dev/null
bench="$build/bench/bench_lab"
class="$build/tools/qwst-class/qwst-class"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"

echo "== 30 computers, 20 kB logs"
"$bench" make "$work/lab30" 30 20000
"$bench" live "$work/lab30" 30 20
"$bench" live "$work/lab30" 30 20 --no-notify
"$bench" view "$work/lab30" 20

echo "== 1000 computers, 1 MB logs"
"$bench" make "$work/lab1000" 1000 1048576
/usr/bin/time -f "--print: %e s, %U s user + %S s system, memory %M kB" \
    "$class" "$work/lab1000" --print >"$work/print.txt"
echo "--print: $(($(wc -l <"$work/print.txt") - 1)) computers"
"$bench" view "$work/lab1000" 10
rm -rf "$work/lab1000"

echo "== memory against the logs' size, 100 computers"
for size in 1048576 8388608; do
    "$bench" make "$work/lab100" 100 "$size"
    /usr/bin/time -f "logs of $size bytes: --print %e s, memory %M kB" \
        "$class" "$work/lab100" --print >/dev/null
    rm -rf "$work/lab100"
done
