#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the test run: they measure, they do not pass or fail): the
# in-process ones, then the whole game beside a bare letterboxed loop on a virtual 1920 x 1080 screen.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVO_BENCHMARKS=ON
cmake --build build -j"$(nproc 2>/dev/null || echo 2)"
for bench in build/bin/*_bench; do
  echo "== $bench"
  "$bench" "$@"
done
echo "== network session over the simulated link"
tools/net_bench.sh build/bin/zarvo-sim
echo "== whole process on Xvfb"
game/sdl/bench/whole_process_bench.sh build/bin build/bin/kestrum
