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
# The changelog's latest entry is this version.
dpkg-deb -x "$deb" "$scratch/root"
zcat "$scratch/root/usr/share/doc/knowledge-check/changelog.gz" >"$scratch/changelog"
logged=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
version=$(dpkg-deb -f "$deb" Version)
[ "$logged" = "$version" ] || { echo "changelog is at $logged, the package at $version"; exit 1; }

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
