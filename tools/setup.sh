#!/usr/bin/env bash
# Installs every Debian 12 package Zarvo needs to build, run and test. Safe to run again.
set -euo pipefail

packages=(
  build-essential g++ cmake pkg-config git
  clang libclang-rt-dev clang-format-14
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libx11-dev libpixman-1-dev
  fonts-wine fonts-dejavu-core
  qt6-base-dev qt6-base-dev-tools libxcb1-dev libxkbcommon-dev
  xvfb xdotool x11-apps imagemagick
  libenet-dev vde2 nftables
  libpng-dev
  dpkg-dev lintian desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
