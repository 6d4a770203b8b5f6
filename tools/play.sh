#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the game (only the game and its data folder) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

./tools/setup.sh
cmake --preset normal
cmake --build --preset play -j"$jobs"
exec ./build/bin/zarvo
