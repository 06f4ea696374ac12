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
# CPU time (user and system) of the command, which other work on the machine does not inflate,
# and its wall time.
python3 - "$check" "$work/QWST.TVX" "$work/out.txt" "$runs" <<'PY'
import resource, subprocess, sys, time
check, path, out, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
best_cpu = best_wall = None
for _ in range(runs):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    with open(out, "wb") as f:
        subprocess.run([check, path], stdout=f)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    best_wall = wall if best_wall is None else min(best_wall, wall)
findings = sum(1 for line in open(out, encoding="utf-8") if ": ошибка: " in line or ": предупреждение: " in line)
print(f"findings: {findings}, best of {runs}: CPU {best_cpu:.2f} s, wall {best_wall:.2f} s")
PY
