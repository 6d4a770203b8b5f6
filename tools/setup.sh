#!/usr/bin/env bash
# Installs every Debian 12 package Zarvo needs to build, run and test. Safe to run again.
#   setup.sh          everything: both programs, the tests, the fuzzers, the benchmarks and the packages
#   setup.sh --play   only what building and running the game needs (the play preset)
set -euo pipefail

play=(
  build-essential g++ cmake pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libpixman-1-dev libfontconfig-dev libx11-dev libwayland-dev libenet-dev
  fonts-wine fonts-dejavu-core
)
packages=("${play[@]}"
  clang libclang-rt-dev clang-format-14
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-wayland libxcb1-dev libxkbcommon-dev
  xvfb xdotool x11-apps x11-utils imagemagick openbox weston sox
  vde2 nftables
  libpng-dev
  dpkg-dev lintian desktop-file-utils appstream
)
case "${1:-}" in
  --play) packages=("${play[@]}") ;;
  "") ;;
  *) echo "usage: setup.sh [--play]" >&2; exit 2 ;;
esac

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
