#!/usr/bin/env bash
# Builds the program and starts it on the sample test. The working folder (by default
# ./classroom in the repository, or the folder named by KNOWLEDGE_CHECK_DIR) is filled from
# assets/ on first use and kept between runs, so the results log grows there.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
workdir="${KNOWLEDGE_CHECK_DIR:-$repo/classroom}"

"$repo/scripts/install-deps.sh"

cmake -S "$repo" -B "$repo/build/release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$repo/build/release" -j "$(nproc)"

mkdir -p "$workdir"
for f in "$repo"/assets/*; do
    [ -e "$workdir/$(basename "$f")" ] || cp "$f" "$workdir/"
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "There is no display here, so the program's window cannot be shown."
    echo "The program is built: $repo/build/release/knowledge_check"
    echo "Start it from a desktop session, or without a screen: xvfb-run -a $0"
    exit 1
fi

cd "$workdir"
echo "Working folder: $workdir"
exec "$repo/build/release/knowledge_check"
