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
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || { echo "Depends lacks Qt: $depends"; exit 1; }
echo "$(basename "$deb"): $(wc -l <"$scratch/contents.txt") entries"
