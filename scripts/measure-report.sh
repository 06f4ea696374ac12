#!/bin/bash
# Measures the class report on a school's year of results: LOGS logs of ATTEMPTS attempts in
# all, each of QUESTIONS questions (by default 300 logs, 30,000 attempts, 32 questions), and
# on a tenth of that for comparison. Prints the wall time, the CPU time (user and system) and the
# peak memory of profile-report for each: on a machine busy with other work the wall time
# includes the waits for a processor, the CPU time does not. The logs are generated in a temporary folder, removed afterwards.
#
#   scripts/measure-report.sh [BUILD_DIR] [LOGS] [ATTEMPTS] [QUESTIONS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/main}
logs=${2:-300}
attempts=${3:-30000}
questions=${4:-32}
report=$build/tools/profile-report/profile-report
[ -x "$report" ] || { echo "no $report: build the profile-report target first" >&2; exit 2; }
command -v /usr/bin/time > /dev/null || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes LOGS results logs in code page 1251 as the program writes them: a name line, a check
# of each question in its style, a grade line; a pupil's answers follow how strong the pupil is.
generate() {
    python3 - "$1" "$2" "$3" "$4" <<'PY'
import os, random, sys
folder, logs, attempts, questions = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
os.makedirs(folder, exist_ok=True)
rng = random.Random(1)
answers = ["МОСКВА", "ТОКИО", "ПАРИЖ", "ЛОНДОН", "РИМ", "москва", "МОСКВА ", ""]
def grade(points, maximum):
    share = points / maximum
    return 5 if share >= 0.85 else 4 if share >= 0.65 else 3 if share >= 0.45 else 2
per_log = attempts // logs
for l in range(logs):
    lines = []
    for a in range(per_log if l + 1 < logs else attempts - per_log * (logs - 1)):
        strength = rng.random()
        lines.append("Имя ученика: Ученик %d %dБ" % (rng.randrange(1000), 5 + l % 7))
        points = 0
        for q in range(1, questions + 1):
            style = q % 4 + 1
            lines.append("  Вопрос №%d   Тип:%d" % (q, style))
            if style in (1, 3):
                for o in range(1, 5):
                    right = rng.random() < strength
                    points += right
                    lines.append("     %d: ответил %s" % (o, "верно" if right else "неверно"))
            elif style == 2:
                right = rng.random() < strength
                points += 4 * right
                lines.append("     Ответил верно" if right else "     Ответил неверно")
            else:
                typed = "МОСКВА" if rng.random() < strength else rng.choice(answers)
                right = typed == "МОСКВА"
                points += 4 * right
                lines += ["     Верный ответ: МОСКВА", "     Тестируемый ответил: " + typed,
                          "     Верно" if right else "     Неверно"]
        lines.append(" Оценка: %d" % grade(points, 4 * questions))
    with open(os.path.join(folder, "PC%03d.pro" % (l + 1)), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1251"))
PY
}

measure() { # name logs attempts
    local folder=$work/$1
    generate "$folder" "$2" "$3" "$questions"
    local size
    size=$(du -sk "$folder" | cut -f1)
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$report" "$folder"/*.pro --out "$work/out-$1" \
        > /dev/null 2> "$work/err" || { cat "$work/err" >&2; exit 1; }
    read -r seconds user system kilobytes < "$work/time"
    printf '%-6s %4d logs (%6d KiB) %6d attempts of %d questions: %5.2f s (CPU %5.2f s), peak memory %7d KiB\n' \
        "$1" "$2" "$size" "$3" "$questions" "$seconds" "$(awk "BEGIN { print $user + $system }")" "$kilobytes"
}

export QT_QPA_PLATFORM=offscreen
measure tenth $((logs / 10)) $((attempts / 10))
measure year "$logs" "$attempts"
