#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the program.
# Runs as root, or through sudo when started by another user.
set -euo pipefail

packages=(
  build-essential cmake clang-format
  clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-multimedia-dev libqt6multimediawidgets6 qt6-translations-l10n
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav
  fonts-dejavu-core fonts-liberation2
  xvfb xauth xdotool x11-apps imagemagick ffmpeg python3
  desktop-file-utils dpkg-dev lintian
  qt6-svg-dev chromium libxml2-utils
  libssl-dev openssl iproute2
)

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=DEBIAN_FRONTEND "$0" "$@"
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
