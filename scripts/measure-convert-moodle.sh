#!/usr/bin/env bash
# Measures qwst-convert on a large Moodle XML bank: a generated file of SIZE_MB megabytes
# (default 20) written as Moodle exports it (comments, feedback, penalties, tags, HTML in CDATA),
# with questions of every kind the program asks and some that are left out. Prints the wall
# time, the CPU time and the peak memory (/usr/bin/time -v) of
#   xml→qwst     the bank to a question file
#   --fit        the same with answers and pairs fitted to four
#   qwst→xml     that question file back to Moodle XML (read back once to name what changes)
# and of damaged input, each of which must end with a message and exit status 2:
#   truncated    the bank cut off in the middle
#   50 MB text   one question whose text is a single 50 MB text node
#   entity bomb  a billion-laughs document type declaration
# with gzip -1 of the bank beside them for comparison. Each line gives its wall time as a
# multiple of gzip's and its peak memory as a multiple of its input's size.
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

python3 - "$work" "$size_mb" <<'PY'
import sys
work, size = sys.argv[1], int(sys.argv[2]) * 1024 * 1024
head = """<!-- question: {id}  -->
  <question type="{type}">
    <name>
      <text>Вопрос {n}</text>
    </name>
    <questiontext format="html">
      <text><![CDATA[{text}]]></text>
    </questiontext>
    <generalfeedback format="html">
      <text><![CDATA[<p>Пояснение к вопросу {n}.</p>]]></text>
    </generalfeedback>
    <defaultgrade>1.0000000</defaultgrade>
    <penalty>0.3333333</penalty>
    <hidden>0</hidden>
    <idnumber></idnumber>
"""
def answer(fraction, text, extra=""):
    return ("""    <answer fraction="{f}" format="html">
      <text><![CDATA[<p>{t}</p>]]></text>
      <feedback format="html">
        <text><![CDATA[<p>Отзыв на ответ «{t}».</p>]]></text>
      </feedback>{e}
    </answer>
""").format(f=fraction, t=text, e=extra)
def choice(single, answers):
    out = "    <single>%s</single>\n    <shuffleanswers>true</shuffleanswers>\n" % single
    out += "    <answernumbering>abc</answernumbering>\n    <shownumcorrect/>\n"
    return out + "".join(answer(f, t) for f, t in answers)
def pairs(items):
    return "    <shuffleanswers>true</shuffleanswers>\n" + "".join(
        """    <subquestion format="html">
      <text><![CDATA[<p>{l}</p>]]></text>
      <answer>
        <text>{r}</text>
      </answer>
    </subquestion>
""".format(l=l, r=r) for l, r in items)
kinds = [
    ("multichoice", "<p>Какой город является столицей страны номер {n}?</p>",
     lambda n: choice("true", [(100, "Москва"), (0, "Казань"), (0, "Самара"), (0, "Омск")])),
    ("multichoice", "<p>Какие моря омывают Россию? Вопрос {n}.</p><p>Отметьте все верные.</p>",
     lambda n: choice("false", [(50, "Балтийское"), (-50, "Средиземное"), (50, "Японское"),
                                (-50, "Красное")])),
    ("matching", "<p>Соедините реку и море, вопрос {n}.</p>",
     lambda n: pairs([("Волга%d" % n, "Каспийское"), ("Нева", "Балтийское"), ("Дон", "Азовское"),
                      ("Енисей", "Карское"), ("", "Белое")])),
    ("shortanswer", "<p>Самое глубокое озеро на Земле (вопрос {n})?</p>",
     lambda n: "    <usecase>0</usecase>\n" + answer(100, "Байкал") + answer(100, "Baikal")),
    ("numerical", "<p>Сколько будет {n} + 1?</p>",
     lambda n: answer(100, str(n + 1), "\n      <tolerance>0</tolerance>")),
    ("multichoice", "<p>Самая длинная река <b>Европы</b> ({n})? <img src=\"@@PLUGINFILE@@/map{n}.png\"></p>",
     lambda n: choice("true", [(100, "Волга"), (0, "Дон"), (0, "Днепр")])),
    ("truefalse", "<p>Волга впадает в Каспийское море ({n}).</p>",
     lambda n: answer(100, "true") + answer(0, "false")),
    ("essay", "<p>Опишите реку номер {n}.</p>", lambda n: ""),
]
written = 0
n = 0
with open(work + "/bank.xml", "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<quiz>\n<!-- question: 0  -->\n'
              '  <question type="category">\n    <category>\n      <text>$course$/top/Замер</text>\n'
              '    </category>\n  </question>\n\n')
    while written < size:
        n += 1
        kind, text, body = kinds[n % len(kinds)]
        q = head.format(id=1000 + n, type=kind, n=n, text=text.format(n=n)) + body(n) + \
            "  </question>\n\n"
        out.write(q)
        written += len(q.encode("utf-8"))
    out.write("</quiz>\n")
with open(work + "/bank.xml", "rb") as f:
    data = f.read()
with open(work + "/truncated.xml", "wb") as f:
    f.write(data[: len(data) // 2])
with open(work + "/huge-text.xml", "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<quiz>\n<question type="shortanswer">'
            '<questiontext format="html"><text>')
    f.write("Очень длинный текст. " * (50 * 1024 * 1024 // 38))
    f.write('</text></questiontext><answer fraction="100"><text>Да</text></answer></question>\n'
            '</quiz>\n')
bomb = '<?xml version="1.0"?>\n<!DOCTYPE quiz [\n<!ENTITY a "ha">\n'
for i in range(1, 10):
    bomb += '<!ENTITY %s "%s">\n' % (chr(ord("a") + i), ("&%s;" % chr(ord("a") + i - 1)) * 10)
bomb += ']>\n<quiz><question type="essay"><questiontext><text>&j;</text></questiontext>' \
        '</question></quiz>\n'
with open(work + "/bomb.xml", "w") as f:
    f.write(bomb)
print("Moodle XML bank: %d MB, %d questions" % (written // 1024 // 1024, n))
PY

# Wall time in seconds from /usr/bin/time's h:mm:ss.ss or m:ss.ss.
seconds() {
    awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }' <<< "$1"
}

gzip_wall=""
measure() {
    local name=$1 input=$2
    shift 2
    /usr/bin/time -v "$@" > /dev/null 2> "$work/time.txt" || true
    local wall rss status cpu bytes ratio
    wall=$(grep 'Elapsed (wall clock)' "$work/time.txt" | awk '{ print $NF }')
    rss=$(grep 'Maximum resident set size' "$work/time.txt" | awk '{ print $NF }')
    status=$(grep 'Exit status' "$work/time.txt" | awk '{ print $NF }')
    cpu=$(awk -F': ' '/User time|System time/ { sum += $2 } END { printf "%.2f", sum }' \
        "$work/time.txt")
    bytes=$(stat -c %s "$input")
    [ -z "$gzip_wall" ] && gzip_wall=$(seconds "$wall")
    # Below a megabyte the peak is the program's own (its libraries), not the input's.
    ratio=$(awk -v w="$(seconds "$wall")" -v g="$gzip_wall" -v r="$rss" -v b="$bytes" \
        'BEGIN { printf "%5.1f× gzip  ", (g > 0 ? w / g : 0);
                 if (b >= 1048576) printf "%5.1f× input", r * 1024 / b; else printf "    — input" }')
    printf '%-12s %5s KB in  %8s wall  %6s s CPU  %5d MB peak  %s  exit %s\n' "$name" \
        "$(( bytes / 1024 ))" "$wall" "$cpu" $(( rss / 1024 )) "$ratio" "$status"
}

measure "gzip -1" "$work/bank.xml" gzip -1 -c "$work/bank.xml"
measure "xml→qwst" "$work/bank.xml" "$tool" "$work/bank.xml" "$work/QWST.TVX"
measure "--fit" "$work/bank.xml" "$tool" "$work/bank.xml" "$work/fitted.tvx" --fit
[ -f "$work/QWST.TVX" ] &&
    measure "qwst→xml" "$work/QWST.TVX" "$tool" "$work/QWST.TVX" "$work/back.xml" --to moodle
measure "truncated" "$work/truncated.xml" "$tool" "$work/truncated.xml" "$work/t.tvx"
measure "50 MB text" "$work/huge-text.xml" "$tool" "$work/huge-text.xml" "$work/h.tvx"
measure "entity bomb" "$work/bomb.xml" "$tool" "$work/bomb.xml" "$work/b.tvx"
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
