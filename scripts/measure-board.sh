#!/usr/bin/env bash
# Measures what the matching board costs on a virtual screen, against a bare window of the same
# size and against a window that repaints in full on every 1 ms tick, all in one run:
#   still   the pointer rests over the item rows, a left item picked (the band showing)
#   moving  the pointer crosses the item rows at about 100 moves a second
# Each figure is the CPU time of the window's process, all its threads, over SECONDS (default
# 20), as a share of one core. It builds what it runs in build/bench first.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"

if [ -z "${MEASURE_ON_SCREEN:-}" ]; then
    cmake -S "$repo" -B "$repo/build/bench" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON \
        > /dev/null
    cmake --build "$repo/build/bench" --target bench_board_cpu -j "$(nproc)" > /dev/null
    MEASURE_ON_SCREEN=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$seconds"
fi

bench="$repo/build/bench/bench/bench_board_cpu"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp "$repo"/assets/* "$work/"
cd "$work"

# CPU time of a process and all its threads, in nanoseconds.
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%.0f", sum }'
}

# The pointer crossing the item rows, back and forth, 100 moves a second for SECONDS.
moves() {
    local x0=$1 y0=$2 row=$3 n=$((seconds * 100)) args=() i x y
    for ((i = 0; i < n; i++)); do
        x=$((x0 + 320 + (i % 40) * 4))
        y=$((y0 + row + (i % 120)))
        args+=(mousemove "$x" "$y" sleep 0.0095)
    done
    xdotool "${args[@]}"
}

declare -A result
for mode in bare board naive; do
    "$bench" "$mode" > "$work/out" 2>/dev/null &
    pid=$!
    for _ in $(seq 100); do
        grep -q '^ready' "$work/out" && break
        sleep 0.1
    done
    read -r _ x0 y0 row < <(grep '^ready' "$work/out")
    # The pointer at rest in the item rows, where the band follows it.
    xdotool mousemove $((x0 + 380)) $((y0 + row + 40))
    sleep 2
    t0=$(cpu_ns "$pid")
    sleep "$seconds"
    t1=$(cpu_ns "$pid")
    result[$mode-still]=$(awk -v a="$t0" -v b="$t1" -v s="$seconds" 'BEGIN { printf "%.4f", (b - a) / 1e9 / s }')
    if [ "$mode" != bare ]; then
        t0=$(cpu_ns "$pid")
        start=$(date +%s.%N)
        moves "$x0" "$y0" "$row"
        end=$(date +%s.%N)
        t1=$(cpu_ns "$pid")
        elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
        result[$mode-moving]=$(awk -v a="$t0" -v b="$t1" -v s="$elapsed" 'BEGIN { printf "%.4f", (b - a) / 1e9 / s }')
        result[$mode-rate]=$(awk -v s="$elapsed" -v n=$((seconds * 100)) 'BEGIN { printf "%.0f", n / s }')
    fi
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
done

echo "CPU as a share of one core, over ${seconds} s each:"
printf "  bare window, pointer still:        %s\n" "${result[bare-still]}"
printf "  matching board, pointer still:     %s\n" "${result[board-still]}"
printf "  naive 1 ms repaint, pointer still: %s\n" "${result[naive-still]}"
printf "  matching board, pointer moving:    %s  (%s moves/s)\n" "${result[board-moving]}" "${result[board-rate]}"
printf "  naive 1 ms repaint, pointer moving: %s  (%s moves/s)\n" "${result[naive-moving]}" "${result[naive-rate]}"
awk -v b="${result[board-still]}" -v r="${result[bare-still]}" -v m="${result[board-moving]}" \
    -v n="${result[naive-moving]}" 'BEGIN {
    printf "board still - bare still: %+.4f of a core (goal: at most +0.005)\n", b - r
    printf "board moving / naive moving: %.3f (goal: at most 0.25)\n", m / n
}'
