#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds and runs the benchmarks (not part of the test run: they measure, they do
# not pass or fail): the in-process ones, then the whole game beside a bare letterboxed loop on a virtual
# 1920 x 1080 screen, alone and as host and guest of a network session.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

./tools/setup.sh
cmake --preset bench
cmake --build --preset bench -j"$jobs"
for bench in build/bin/*_bench; do
  echo "== $bench"
  "$bench" "$@"
done
echo "== sound: from the tick with the event to its first sample leaving the mixer"
build/bin/zarvo_sound_latency
echo "== network session over the simulated link"
tools/net_bench.sh build/bin/zarvo-sim
echo "== whole process on Xvfb"
game/sdl/bench/whole_process_bench.sh build/bin build/bin/kestrum
echo "== network session against local play, whole processes on Xvfb"
game/sdl/bench/net_process_bench.sh build/bin build/bin/kestrum
