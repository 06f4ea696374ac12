#!/usr/bin/env bash
# Installs the build into a scratch root and checks that every file is where the menu entry
# and the launcher expect it and that every command has its manual page; the installed tools
# run on the installed sample, the lesson server starts and ends in order, its service and
# settings agree, and the launcher makes the user's working folder and starts the program in it.
# Usage: install-check.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
usr="$scratch/root/usr"
sample="$usr/share/knowledge-check/sample"

for f in bin/knowledge_check bin/qwst-check bin/profile-report bin/knowledge-check \
         bin/qwst-class bin/qwst-serve share/applications/qwst-class.desktop \
         share/applications/knowledge-check.desktop \
         share/icons/hicolor/scalable/apps/knowledge-check.svg \
         share/knowledge-check/sample/QWST.TVX share/knowledge-check/sample/conf.cfg \
         share/knowledge-check/sample/PROFILE.pro share/knowledge-check/sample/start.bmp \
         share/knowledge-check/sample/then.bmp; do
    [ -e "$usr/$f" ] || { echo "not installed: $f"; exit 1; }
done
for f in knowledge_check qwst-check profile-report knowledge-check qwst-class qwst-serve; do
    [ -x "$usr/bin/$f" ] || { echo "not executable: bin/$f"; exit 1; }
done
doc="$usr/share/doc/knowledge-check"
[ -s "$doc/copyright" ] || { echo "not installed: the copyright file"; exit 1; }
gzip -t "$doc/changelog.gz" || { echo "not installed: the changelog"; exit 1; }
# Every command has a manual page that reads without a complaint from the formatter.
for f in "$usr"/bin/*; do
    page="$usr/share/man/man1/$(basename "$f").1.gz"
    gzip -t "$page" || { echo "no manual page for bin/$(basename "$f")"; exit 1; }
    if command -v man >/dev/null; then
        complaints=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$complaints" ] || { echo "${page##*/}: $complaints"; exit 1; }
    fi
done
entry="$usr/share/applications/knowledge-check.desktop"
grep -qx 'Exec=knowledge-check' "$entry"
grep -qx 'Icon=knowledge-check' "$entry"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry"
fi
# The installed tools on the installed sample.
"$usr/bin/qwst-check" "$sample/QWST.TVX" >"$scratch/check.txt"
grep -q 'Ошибок: 0, предупреждений: 0' "$scratch/check.txt"
printf 'Имя ученика: Тест\r\n  Вопрос №1   Тип:2\r\n     Ответил верно\r\n Оценка: 2\r\n' |
    iconv -f UTF-8 -t CP1251 >"$scratch/PROFILE.pro"
"$usr/bin/profile-report" "$scratch/PROFILE.pro" --questions "$sample/QWST.TVX" \
    --out "$scratch/report" >/dev/null || { echo "profile-report failed"; exit 1; }
for f in attempts.csv questions.csv chart.png; do
    [ -s "$scratch/report/$f" ] || { echo "report without $f"; exit 1; }
done

# The teacher's lab window: its menu entry, and its printed table from the installed command on
# a lab folder of two computers.
class_entry="$usr/share/applications/qwst-class.desktop"
grep -qx 'Exec=qwst-class %f' "$class_entry"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$class_entry"
fi
mkdir -p "$scratch/lab/pc1" "$scratch/lab/pc2"
cp "$scratch/PROFILE.pro" "$scratch/lab/pc1/PROFILE.pro"
: >"$scratch/lab/pc2/PROFILE.pro"
cp "$sample/QWST.TVX" "$scratch/lab/pc1/"
"$usr/bin/qwst-class" "$scratch/lab" --print >"$scratch/lab.txt" || { echo "qwst-class --print failed"; exit 1; }
[ "$(wc -l <"$scratch/lab.txt")" -eq 3 ] || { echo "qwst-class --print: not a line per computer"; exit 1; }
grep -q "^pc1	Тест	1 из [0-9]*	4	2	закончил	" "$scratch/lab.txt" ||
    { echo "qwst-class --print: pc1 not as its log says"; cat "$scratch/lab.txt"; exit 1; }

# The lesson server's service and its settings, outside the prefix where systemd and Debian
# look for them. The unit starts the installed command, reads the installed settings, and may
# write in the class folder those settings name, which is named there alone.
unit="$scratch/root/lib/systemd/system/qwst-serve.service"
settings="$scratch/root/etc/default/qwst-serve"
[ -f "$unit" ] || { echo "not installed: the service qwst-serve.service"; exit 1; }
[ -f "$settings" ] || { echo "not installed: /etc/default/qwst-serve"; exit 1; }
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ "${exec_start%% *}" = /usr/bin/qwst-serve ] || { echo "the service starts ${exec_start%% *}"; exit 1; }
grep -qx 'EnvironmentFile=/etc/default/qwst-serve' "$unit" || { echo "the service reads other settings"; exit 1; }
grep -q ' ${QWST_CLASS_DIR} ' <<<"$exec_start " || { echo "the service's class folder is not the settings'"; exit 1; }
class_dir=$(sed -n 's/^QWST_CLASS_DIR=//p' "$settings")
writable=$(sed -n 's/^ReadWritePaths=-\{0,1\}//p' "$unit")
[ -n "$class_dir" ] && [ "$writable" = "$class_dir" ] ||
    { echo "the service may write in «$writable», the settings name «$class_dir»"; exit 1; }
if command -v systemd-analyze >/dev/null; then
    sed "s|^ExecStart=/usr/bin/|ExecStart=$usr/bin/|; /^Documentation=/d" "$unit" >"$scratch/qwst-serve.service"
    # A misspelt or ill-valued line is only warned about, and ignored: any word from the
    # checker fails.
    complaints=$(systemd-analyze verify "$scratch/qwst-serve.service" 2>&1) &&
        [ -z "$complaints" ] || { echo "the service does not verify: $complaints"; exit 1; }
fi
# Under another prefix the service and its settings stay under it, and the unit names them
# there: nothing is written outside the prefix.
DESTDIR="$scratch/local" cmake --install "$build" --prefix /usr/local >/dev/null
local_unit="$scratch/local/usr/local/lib/systemd/system/qwst-serve.service"
[ -f "$local_unit" ] && [ -f "$scratch/local/usr/local/etc/default/qwst-serve" ] ||
    { echo "under /usr/local: the service or its settings elsewhere"; exit 1; }
[ "$(ls "$scratch/local")" = usr ] || { echo "under /usr/local: written outside the prefix"; exit 1; }
grep -q '^ExecStart=/usr/local/bin/qwst-serve ' "$local_unit" &&
    grep -qx 'EnvironmentFile=/usr/local/etc/default/qwst-serve' "$local_unit" ||
    { echo "under /usr/local: the service names other paths"; exit 1; }

# The installed lesson server on a scratch class folder: it prints the code it was given, the
# port and the fingerprint of the certificate it made (mode 0600), and ends in order on SIGTERM.
mkdir -p "$scratch/class"
timeout 30 "$usr/bin/qwst-serve" "$scratch/class" --keys "$scratch/keys" --port 0 --code 314159 \
    >"$scratch/serve.txt" 2>"$scratch/serve-err.txt" &
serve=$!
for _ in $(seq 100); do
    [ "$(grep -c . "$scratch/serve.txt")" -ge 3 ] && break
    kill -0 "$serve" 2>/dev/null || break
    sleep 0.1
done
kill -TERM "$serve" 2>/dev/null || true
status=0
wait "$serve" || status=$?
[ "$status" -eq 0 ] || { echo "qwst-serve ended with status $status"; cat "$scratch/serve-err.txt"; exit 1; }
grep -qx 'Код урока: 314159' "$scratch/serve.txt" || { echo "qwst-serve: no code"; cat "$scratch/serve.txt"; exit 1; }
grep -qx 'Порт: [1-9][0-9]*' "$scratch/serve.txt" || { echo "qwst-serve: no port"; exit 1; }
fingerprint=$(sed -n 's/^Сертификат: //p' "$scratch/serve.txt")
grep -qx '[0-9a-f]\{64\}' <<<"$fingerprint" || { echo "qwst-serve: no fingerprint"; exit 1; }
for f in server.crt server.key; do
    [ "$(stat -c %a "$scratch/keys/$f")" = 600 ] || { echo "qwst-serve: $f is not for its owner alone"; exit 1; }
done
if command -v openssl >/dev/null; then
    made=$(openssl x509 -in "$scratch/keys/server.crt" -outform DER | sha256sum | cut -d' ' -f1)
    [ "$made" = "$fingerprint" ] || { echo "qwst-serve prints $fingerprint for a certificate of $made"; exit 1; }
fi
status=0
"$usr/bin/qwst-serve" "$scratch/no-class" --keys "$scratch/keys" --port 0 >/dev/null 2>"$scratch/serve-err.txt" || status=$?
[ "$status" -eq 2 ] && grep -q 'no-class' "$scratch/serve-err.txt" ||
    { echo "qwst-serve on a missing class folder: status $status"; exit 1; }

# The launcher as the menu starts it: the working folder is made on first use and the program
# keeps running in it until it is stopped.
export HOME="$scratch/home" QT_QPA_PLATFORM=offscreen
unset KNOWLEDGE_CHECK_DIR
work="$HOME/Мирабор"
status=0
timeout 4 "$usr/bin/knowledge-check" || status=$?
[ "$status" -eq 124 ] || { echo "the program ended by itself with status $status"; exit 1; }
for f in QWST.TVX conf.cfg PROFILE.pro start.bmp then.bmp; do
    [ -f "$work/$f" ] || { echo "working folder without $f"; exit 1; }
done
# A later start keeps the teacher's own files.
echo "own test" >"$work/QWST.TVX"
status=0
timeout 2 "$usr/bin/knowledge-check" || status=$?
[ "$status" -eq 124 ] && grep -qx 'own test' "$work/QWST.TVX"
echo "installed tree is complete"
