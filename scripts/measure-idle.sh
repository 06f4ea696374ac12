#!/usr/bin/env bash
# Measures what the running program costs while the pupil does nothing: the CPU time it
# uses over a number of seconds (default 20) and its resident memory, on the sample test
# in a temporary folder, on a virtual screen. Build first (scripts/run.sh or scripts/test.sh);
# BINARY names another build of the program.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"

if [ -z "${MEASURE_ON_SCREEN:-}" ]; then
    MEASURE_ON_SCREEN=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$seconds"
fi

binary="${BINARY:-$repo/build/release/knowledge_check}"
[ -x "$binary" ] || binary="$repo/build/ci/knowledge_check"
binary="$(realpath "$binary")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$repo"/assets/* "$work/"
cd "$work"

"$binary" 2>/dev/null &
pid=$!
hz=$(getconf CLK_TCK)
sleep 3
t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
sleep "$seconds"
t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
ms=$(( (t1 - t0) * 1000 / hz ))
echo "cpu: ${ms} ms in ${seconds} s, $(( ms / seconds / 10 )).$(( ms / seconds % 10 ))% of one core"
grep VmRSS "/proc/$pid/status"
kill "$pid"
