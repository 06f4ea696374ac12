#!/usr/bin/env bash
# Measures a lesson over the network on the loopback: qwst-serve on a class folder made in a
# temporary folder, and bench_lesson, many pupils' programs in one process, against it.
#   -  the same clicks straight to the server's own attempts in one process, on the same disk:
#      the handlers' time, which a local run spends too;
#   a) 30 pupils, a click each every 2 s until every one has ended its attempt: the time from a
#      click to its answer, and the server's CPU while the 30 are signed in and nobody clicks;
#   b) 1000 pupils connecting at once, then 200 clicks a second in all for 60 s (or until all
#      end): the click-to-answer times, the server's peak memory and threads, no attempt lost
#      (every computer's log has its name line and one entry per question answered), and the
#      server's exit code on SIGTERM.
# Usage: scripts/measure-lesson.sh [BUILD_DIR]   (configured here with -DBUILD_BENCHMARKS=ON)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$repo/build/lesson-measure}")"

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j2 --target bench_lesson qwst-serve >/dev/null
bench="$build/bench/bench_lesson"
serve="$build/tools/qwst-serve/qwst-serve"
code=135790
questions=40

# A socket a pupil on each side, and the files of the attempts on the server's.
ulimit -n "$(ulimit -Hn)"

work="$(mktemp -d)"
server=""
cleanup() {
    if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then kill -KILL "$server"; fi
    rm -rf "$work"
}
trap cleanup EXIT

# A test of $questions questions, one right answer and several right answers by turns.
make_class() {
    local class="$1" q
    mkdir -p "$class"
    {
        for ((q = 1; q <= questions; q++)); do
            if ((q % 2)); then
                printf 'STYLE 2\n#\nQWST:\nВопрос %d: какой ответ верный?\nEND.\nGOTHIC:\n' "$q"
                printf '+\nОтвет 1\n-\nОтвет 2\n-\nОтвет 3\n-\nОтвет 4\nEND.\n'
            else
                printf 'STYLE 1\n#\nQWST:\nВопрос %d: какие ответы верные?\nEND.\nGOTHIC:\n' "$q"
                printf '+\nОтвет 1\n-\nОтвет 2\n+\nОтвет 3\n-\nОтвет 4\nEND.\n'
            fi
        done
        printf 'EXIT\n'
    } | sed 's/$/\r/' | iconv -f UTF-8 -t CP1251 >"$class/QWST.TVX"
    cp "$repo/assets/start.bmp" "$repo/assets/then.bmp" "$repo/assets/conf.cfg" "$class/"
}

# Starts qwst-serve on a free port; sets $server (its process) and $port.
start_server() {
    local class="$1" out="$2" i
    "$serve" "$class" --port 0 --code "$code" --keys "$work/keys" --name measure >"$out" 2>&1 &
    server=$!
    port=""
    for ((i = 0; i < 100; i++)); do
        port="$(sed -n 's/^Порт: \([0-9]*\)$/\1/p' "$out")"
        [ -n "$port" ] && return 0
        sleep 0.1
    done
    echo "qwst-serve did not start:" >&2
    cat "$out" >&2
    exit 1
}

# SIGTERM, then the exit code in $stopped (or "none" when it did not end within 30 s).
stop_server() {
    local i
    kill -TERM "$server"
    stopped=none
    for ((i = 0; i < 300; i++)); do
        if ! kill -0 "$server" 2>/dev/null; then
            stopped=0
            wait "$server" || stopped=$?
            server=""
            return
        fi
        sleep 0.1
    done
}

# Every computer of the report against its log: one name line, one entry for each "Вперед" that
# was answered (and none beyond those sent), a grade line when it ended. Prints the count of
# computers whose log falls short, and the first few of them on stderr.
check_logs() {
    local class="$1" report="$2" bad=0 computer answered sent ended text names entries grades
    while read -r computer answered sent ended; do
        text="$(iconv -f CP1251 -t UTF-8 "$class/$computer/PROFILE.pro" 2>/dev/null || true)"
        names="$(grep -c '^Имя ученика: ' <<<"$text" || true)"
        entries="$(grep -c '^  Вопрос №' <<<"$text" || true)"
        grades="$(grep -c '^ Оценка: ' <<<"$text" || true)"
        if [ "$names" != 1 ] || ((entries < answered || entries > sent)) ||
            { [ "$ended" = 1 ] && [ "$grades" != 1 ]; }; then
            bad=$((bad + 1))
            if ((bad <= 5)); then
                echo "  $computer: name lines $names, entries $entries (answered $answered," \
                    "sent $sent), grade lines $grades, ended $ended" >&2
            fi
        fi
    done <"$report"
    echo "$bad"
}

result() { sed -n "s/^RESULT .*\b$2=\([^ ]*\).*/\1/p" "$1"; }
status_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }

echo "== the same clicks without the network: the server's handlers in one process, same disk"
make_class "$work/class-local"
"$bench" --local "$work/class-local" 10 | tee "$work/bench-local.txt"

echo "== a) 30 pupils, a click each every 2 s"
make_class "$work/class-a"
start_server "$work/class-a" "$work/serve-a.txt"
"$bench" --port "$port" --code "$code" --pupils 30 --rate 15 --duration 150 --idle 20 \
    --server-pid "$server" --report "$work/report-a.txt" | tee "$work/bench-a.txt"
threads_a="$(status_kb "$server" Threads)"
stop_server
exit_a="$stopped"
lost_a="$(check_logs "$work/class-a" "$work/report-a.txt")"

echo "== b) 1000 pupils at once, 200 clicks a second in all"
make_class "$work/class-b"
start_server "$work/class-b" "$work/serve-b.txt"
peak_threads=0
(
    # The server's threads, sampled while it serves: the file system's openers come and go.
    while kill -0 "$server" 2>/dev/null; do
        awk '$1 == "Threads:" { print $2 }' "/proc/$server/status" 2>/dev/null || true
        sleep 0.5
    done
) >"$work/threads-b.txt" &
sampler=$!
"$bench" --port "$port" --code "$code" --pupils 1000 --rate 200 --duration 60 \
    --server-pid "$server" --report "$work/report-b.txt" | tee "$work/bench-b.txt"
hwm_b="$(status_kb "$server" VmHWM)"
rss_b="$(status_kb "$server" VmRSS)"
anon_b="$(status_kb "$server" RssAnon)"
file_b="$(status_kb "$server" RssFile)"
threads_b="$(status_kb "$server" Threads)"
stop_server
exit_b="$stopped"
wait "$sampler" || true
peak_threads="$(sort -n "$work/threads-b.txt" | tail -1)"
lost_b="$(check_logs "$work/class-b" "$work/report-b.txt")"
echo "server b: peak memory (VmHWM) $hwm_b kB; at the end RSS $rss_b kB = anonymous" \
    "$anon_b kB + files $file_b kB; threads $threads_b at the end, $peak_threads at most"

verdict() { if awk "BEGIN { exit !($1) }"; then echo ok; else echo MISSED; fi; }
median_a="$(result "$work/bench-a.txt" median_ms)"
median_local="$(result "$work/bench-local.txt" local_median_ms)"
added_a="$(awk -v a="$median_a" -v l="$median_local" 'BEGIN { printf "%.3f", a - l }')"
idle_a="$(result "$work/bench-a.txt" idle_cpu_pct)"
p99_b="$(result "$work/bench-b.txt" p99_ms)"
hwm_mb="$(awk -v k="$hwm_b" 'BEGIN { printf "%.1f", k / 1024 }')"

echo
echo "== summary"
printf '%-52s %-16s %-10s %s\n' "measure" "value" "target" "verdict"
printf '%-52s %-16s %-10s %s\n' "a) click to answer, median" "$median_a ms" "" ""
printf '%-52s %-16s %-10s %s\n' "   the same clicks without the network, median" "$median_local ms" "" ""
printf '%-52s %-16s %-10s %s\n' "   added by the network (difference of the medians)" "$added_a ms" \
    "<= 5 ms" "$(verdict "$added_a <= 5")"
printf '%-52s %-16s %-10s %s\n' "a) server CPU, 30 signed in, idle 20 s" "$idle_a %" "<= 0.5 %" \
    "$(verdict "$idle_a >= 0 && $idle_a <= 0.5")"
printf '%-52s %-16s %-10s %s\n' "a) attempts ended / logs short / exit on SIGTERM" \
    "$(result "$work/bench-a.txt" finished)/30 / $lost_a / $exit_a" "30/0/0" \
    "$(verdict "$(result "$work/bench-a.txt" finished) == 30 && $lost_a == 0 && \"$exit_a\" == \"0\"")"
printf '%-52s %-16s %-10s %s\n' "b) click to answer, p99" "$p99_b ms" "<= 20 ms" \
    "$(verdict "$p99_b <= 20")"
printf '%-52s %-16s %-10s %s\n' "b) server's peak memory (VmHWM)" "$hwm_mb MB" "<= 150 MB" \
    "$(verdict "$hwm_b <= 150 * 1024")"
printf '%-52s %-16s %-10s %s\n' "b) signed in / logs short / exit on SIGTERM" \
    "$(result "$work/bench-b.txt" signed_in)/1000 / $lost_b / $exit_b" "1000/0/0" \
    "$(verdict "$(result "$work/bench-b.txt" signed_in) == 1000 && $lost_b == 0 && \"$exit_b\" == \"0\"")"
echo "(threads of the server: a) $threads_a; b) $peak_threads at most)"
