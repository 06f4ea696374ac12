#!/usr/bin/env bash
# Measures qwst-convert on two large GIFT banks of SIZE_MB megabytes each (default 20):
#   supported  questions of every kind the program can ask, some of them in Moodle's HTML or with
#              a second right answer, which come over changed: the bank the speed target is set on
#   mixed      the same with true-or-false questions and questions of three and five options
#              among them, which are left out without --fit: a remark for every third question
# For each bank it prints the wall time, the CPU time and the peak memory (/usr/bin/time -v) of
#   gift→qwst  the bank to a question file
#   --fit      the same with questions of three and five options fitted to four (mixed only)
#   cp1251     the bank saved in code page 1251, as Notepad's "ANSI" saves it
#   qwst→gift  that question file back to GIFT
# and, in the same run for comparison, gzip -1 of the bank. Each line gives its wall time as a
# multiple of gzip's and its peak memory as a multiple of the bank's size. The messages go to a
# file, as a teacher's terminal would take them.
# It builds the tool in build/measure (Release) first; BUILD_DIR names another folder.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
size_mb="${1:-20}"

build="${BUILD_DIR:-$repo/build/measure}"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build" --target qwst-convert -j "$(nproc)" > /dev/null
tool="$build/tools/qwst-convert/qwst-convert"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# make_bank FILE supported|mixed
make_bank() {
python3 - "$1" "$size_mb" "$2" <<'PY'
import sys
path, size, which = sys.argv[1], int(sys.argv[2]) * 1024 * 1024, sys.argv[3]
kinds = [
    "::Столица {n}::Какой город является столицей страны номер {n}?{{\n=Москва\n~Казань #нет\n"
    "~Самара\n~Омск\n}}\n",
    "::Моря {n}::Какие моря омывают Россию? Вопрос {n}.\\nОтметьте все верные.{{\n"
    "~%50%Балтийское\n~%-50%Средиземное\n~%50%Японское\n~%-50%Красное\n}}\n",
    "Соедините реку и море, вопрос {n}.{{\n=Волга{n} -> Каспийское\n=Нева -> Балтийское\n"
    "=Дон -> Азовское\n=Енисей -> Карское\n}}\n",
    "Самое глубокое озеро на Земле (вопрос {n})?{{=Байкал =Baikal}}\n",
    "Сколько будет {n} + 1?{{#{m}}}\n",
    "[html]<p>Самая длинная река <b>Европы</b> ({n})?</p>{{=Волга ~Дон ~Днепр ~Урал}}\n",
]
if which == "mixed":
    kinds += [
        "Волга впадает в Каспийское море ({n}).{{T}}\n",
        "Столица страны {n}?{{=Москва ~Казань ~Омск}}\n",
        "Планета номер {n}?{{=Земля ~Марс ~Венера ~Меркурий ~Юпитер}}\n",
    ]
written = 0
n = 0
with open(path, "w", encoding="utf-8") as out:
    out.write("// Банк для замера\n$CATEGORY: Замер\n\n")
    while written < size:
        n += 1
        text = kinds[n % len(kinds)].format(n=n, m=n + 1) + "\n"
        out.write(text)
        written += len(text.encode("utf-8"))
PY
}

# Wall time in seconds from /usr/bin/time's h:mm:ss.ss or m:ss.ss.
seconds() {
    awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }' <<< "$1"
}

measure() {
    local name=$1
    shift
    /usr/bin/time -v "$@" > /dev/null 2> "$work/time.txt" || true
    local wall rss status cpu input ratio
    wall=$(grep 'Elapsed (wall clock)' "$work/time.txt" | awk '{ print $NF }')
    rss=$(grep 'Maximum resident set size' "$work/time.txt" | awk '{ print $NF }')
    status=$(grep 'Exit status' "$work/time.txt" | awk '{ print $NF }')
    cpu=$(awk -F': ' '/User time|System time/ { sum += $2 } END { printf "%.2f", sum }' \
        "$work/time.txt")
    input=$2
    [ "$name" = "gzip -1" ] && input=${!#}
    [ -z "$gzip_wall" ] && gzip_wall=$(seconds "$wall")
    ratio=$(awk -v w="$(seconds "$wall")" -v g="$gzip_wall" -v r="$rss" -v b="$bank_bytes" \
        'BEGIN { printf "%5.1f× gzip  %4.1f× bank", (g > 0 ? w / g : 0), r * 1024 / b }')
    printf '%-10s %4s MB in  %8s wall  %6s s CPU  %5d MB peak  %s  exit %s\n' "$name" \
        "$(( $(stat -c %s "$input") / 1024 / 1024 ))" "$wall" "$cpu" $(( rss / 1024 )) \
        "$ratio" "$status"
}

for which in supported mixed; do
    rm -f "$work"/*.gift "$work"/*.tvx "$work"/*.TVX
    make_bank "$work/bank.gift" "$which"
    bank_bytes=$(stat -c %s "$work/bank.gift")
    gzip_wall=""
    questions=$(grep -c '{' "$work/bank.gift" || true)
    echo "$which GIFT bank: $(( bank_bytes / 1024 / 1024 )) MB, about $questions questions"
    measure "gzip -1" gzip -1 -c "$work/bank.gift"
    measure "gift→qwst" "$tool" "$work/bank.gift" "$work/QWST.TVX"
    [ "$which" = mixed ] && measure "--fit" "$tool" "$work/bank.gift" "$work/fitted.tvx" --fit
    iconv -f utf-8 -t cp1251 "$work/bank.gift" > "$work/bank-cp1251.gift"
    measure "cp1251" "$tool" "$work/bank-cp1251.gift" "$work/cp1251.tvx"
    [ -f "$work/QWST.TVX" ] && measure "qwst→gift" "$tool" "$work/QWST.TVX" "$work/back.gift"
done
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
