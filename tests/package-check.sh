#!/usr/bin/env bash
# Builds the Debian package with CPack and checks what it holds.
# Usage: package-check.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >/dev/null
deb=$(ls "$scratch"/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' >"$scratch/contents.txt"
for f in ./usr/bin/knowledge_check ./usr/bin/qwst-check ./usr/bin/profile-report \
         ./usr/bin/qwst-class ./usr/bin/qwst-serve ./usr/share/applications/qwst-class.desktop \
         ./lib/systemd/system/qwst-serve.service ./etc/default/qwst-serve \
         ./usr/bin/knowledge-check ./usr/share/applications/knowledge-check.desktop \
         ./usr/share/icons/hicolor/scalable/apps/knowledge-check.svg \
         ./usr/share/knowledge-check/sample/QWST.TVX ./usr/share/knowledge-check/sample/start.bmp; do
    grep -qx "$f" "$scratch/contents.txt" || { echo "package lacks $f"; exit 1; }
done
for f in ./usr/share/doc/knowledge-check/copyright ./usr/share/doc/knowledge-check/changelog.gz; do
    grep -qx "$f" "$scratch/contents.txt" || { echo "package lacks $f"; exit 1; }
done
# Every command has its manual page.
for f in $(grep '^\./usr/bin/.' "$scratch/contents.txt"); do
    grep -qx "./usr/share/man/man1/$(basename "$f").1.gz" "$scratch/contents.txt" ||
        { echo "no manual page for $f"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || { echo "Depends lacks Qt: $depends"; exit 1; }

# The lesson service: its settings are a conffile, so an upgrade keeps the technician's class
# folder; the postinst makes the user it runs as (with adduser, which the package depends on);
# the package enables and starts nothing.
mkdir -p "$scratch/control"
dpkg-deb -e "$deb" "$scratch/control"
for f in $(grep '^\./etc/.' "$scratch/contents.txt" | grep -v '/$'); do
    grep -qx "${f#.}" "$scratch/control/conffiles" || { echo "$f is not a conffile"; exit 1; }
done
[ -x "$scratch/control/postinst" ] || { echo "the package has no postinst"; exit 1; }
grep -Eq '^adduser( |,|$)' <<<"$depends" || { echo "Depends lacks adduser: $depends"; exit 1; }
# The script's continued lines joined first, and read whole (grep -q would end sed early).
postinst=$(sed -e ':a' -e '/\\$/{N;s/\\\n//;ba' -e '}' "$scratch/control/postinst")
grep -q 'adduser --system .* qwst-serve$' <<<"$postinst" ||
    { echo "the postinst makes no user qwst-serve"; exit 1; }
! grep -Eq 'systemctl|deb-systemd' "$scratch/control/postinst" ||
    { echo "the postinst touches the service"; exit 1; }
! grep -q '^\./etc/systemd/' "$scratch/contents.txt" || { echo "the package enables a unit"; exit 1; }
dpkg-deb -x "$deb" "$scratch/root"
grep -qx "User=qwst-serve" "$scratch/root/lib/systemd/system/qwst-serve.service" ||
    { echo "the service runs as another user than the postinst makes"; exit 1; }

# The changelog's latest entry is this version.
zcat "$scratch/root/usr/share/doc/knowledge-check/changelog.gz" >"$scratch/changelog"
logged=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
version=$(dpkg-deb -f "$deb" Version)
[ "$logged" = "$version" ] || { echo "changelog is at $logged, the package at $version"; exit 1; }

# The programs are hardened as Debian's are: position-independent, a read-only relocation
# table bound at start, the stack protector; and stripped.
for f in $(grep '^\./usr/bin/.' "$scratch/contents.txt"); do
    bin="$scratch/root/$f"
    [ "$(head -c 4 "$bin" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] || continue
    # Whole outputs first: grep -q on a pipe would end readelf early, and pipefail count that.
    elf=$(readelf -hlSdW --dyn-syms "$bin")
    grep -q 'Type: *DYN' <<<"$elf" || { echo "$f is not position-independent"; exit 1; }
    grep -q 'GNU_RELRO' <<<"$elf" || { echo "$f has no read-only relocations"; exit 1; }
    grep -Eq 'BIND_NOW|FLAGS_1.* NOW' <<<"$elf" || { echo "$f binds lazily"; exit 1; }
    grep -q '__stack_chk_fail' <<<"$elf" || { echo "$f has no stack protector"; exit 1; }
    ! grep -Eq '\.symtab|\.debug_' <<<"$elf" || { echo "$f is not stripped"; exit 1; }
done

# Debian's own package checker, where it is installed: no errors and no warnings; notes may
# stay. It fails both on a run-time error and on a finding at those levels.
if command -v lintian >/dev/null; then
    status=0
    lintian -I --pedantic --fail-on error,warning "$deb" >"$scratch/lintian.txt" 2>&1 || status=$?
    if [ "$status" -ne 0 ] || grep -q '^[EW]: ' "$scratch/lintian.txt"; then
        cat "$scratch/lintian.txt"
        echo "lintian failed (status $status)"
        exit 1
    fi
    echo "lintian: $(grep -c '^[IP]: ' "$scratch/lintian.txt") notes, no errors or warnings"
fi
echo "$(basename "$deb"): $(wc -l <"$scratch/contents.txt") entries"
