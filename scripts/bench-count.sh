#!/usr/bin/env bash
# Compares the counting pass that starts every test with `wc -l` on the same big question file
# in the same run: makes a file of QUESTIONS questions (default 1300000, about 200 MB; a multiple of 4) in a
# temporary folder, reads it once so both start from the page cache, then takes the best of
# RUNS timings (default 7) of each. Prints both figures and the speed of the count as a share
# of the speed of `wc -l` (1.0: as fast; 0.5: half as fast). The `wc -l` figure includes
# starting the process (about a millisecond); the count is timed inside its process.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
questions="${QUESTIONS:-1300000}"
runs="${RUNS:-7}"

cmake -S "$repo" -B "$repo/build/bench" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON >/dev/null
cmake --build "$repo/build/bench" --target bench_count -j "$(nproc)" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work/QWST.TVX" "$questions" <<'PY'
import sys
# One question of each style, in code page 1251 with CR LF, as a teacher writes them.
block = """STYLE 1
#
QWST:
Какие из чисел чётные? Отметьте все верные варианты ответа.
Чётное число делится на два без остатка.
END.
GOTHIC:
+
2
-
3
+
8
-
9
END.
STYLE 2
#
QWST:
Какой город является столицей России?
Выберите один вариант ответа.
END.
GOTHIC:
-
Казань
+
Москва
-
Самара
-
Омск
END.
STYLE 3
#
QWST:
Соедините страну и её столицу.
Нажмите на страну, затем на её столицу.
END.
GOTHIC:
Франция
Италия
Испания
Германия
Париж
Рим
Мадрид
Берлин
END.
STYLE 4
#
QWST:
Как называется столица Японии? Напишите ответ заглавными буквами.
END.
GOTHIC:
ТОКИО
END.
""".replace("\n", "\r\n").encode("cp1251")
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(block * (count // 4))
    f.write(b"EXIT\r\n")
PY
file="$work/QWST.TVX"
cat "$file" >/dev/null

best_wc=""
for _ in $(seq "$runs"); do
    t0=$(date +%s%N)
    wc -l <"$file" >/dev/null
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000 ))
    if [ -z "$best_wc" ] || [ "$ms" -lt "$best_wc" ]; then best_wc=$ms; fi
done

out="$("$repo/build/bench/bench/bench_count" "$work" "$runs")"
count_ms=$(awk '$1 == "count_ms" {print $2}' <<<"$out")
start_ms=$(awk '$1 == "start_ms" {print $2}' <<<"$out")
counted=$(awk '$1 == "questions" {print $2}' <<<"$out")

echo "file: $(stat -c %s "$file") bytes, $(wc -l <"$file") lines, $counted questions counted"
awk -v wc="$best_wc" -v c="$count_ms" -v s="$start_ms" 'BEGIN {
    printf "wc -l:         %.1f ms\n", wc / 1000
    printf "counting pass: %.1f ms\n", c
    printf "whole start:   %.1f ms\n", s
    printf "count speed / wc -l speed: %.2f\n", (wc / 1000) / c
}'
