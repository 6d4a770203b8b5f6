#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Zarvo and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc 2>/dev/null || echo 2)"
exec ./build/bin/zarvo
