#!/usr/bin/env bash
# Sets up a Debian 12 machine with what the game needs, builds the game alone (build-play/) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

./tools/setup.sh --play
cmake --preset play
cmake --build --preset play -j"$jobs"
exec ./build-play/bin/zarvo "$@"
