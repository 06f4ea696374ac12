#!/usr/bin/env bash
# Times qwst-check on a question file with many findings: QUESTIONS matching questions (default
# 50000) whose four left items and four right items repeat, six findings each (300000 by
# default), then EXIT. Takes the best of RUNS timings (default 3) of the whole command.
# Uses the qwst-check of BUILD (default build/dev), which must be built already, or CHECK.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$repo/build/dev}"
questions="${QUESTIONS:-50000}"
runs="${RUNS:-3}"
check="${CHECK:-$build/tools/qwst-check/qwst-check}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work/QWST.TVX" "$questions" <<'PY'
import sys
block = "STYLE 3\n#\nQWST:\nСоедините\nEND.\nGOTHIC:\n" + "Франция\n" * 4 + "Париж\n" * 4 + "END.\n"
with open(sys.argv[1], "wb") as f:
    f.write((block * int(sys.argv[2]) + "EXIT\n").replace("\n", "\r\n").encode("cp1251"))
PY
best=""
for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$check" "$work/QWST.TVX" >"$work/out.txt" || true
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
done
findings=$(grep -c ': ошибка: \|: предупреждение: ' "$work/out.txt" || true)
echo "questions: $questions, findings: $findings, best of $runs: ${best} s"
