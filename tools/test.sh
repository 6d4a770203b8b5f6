#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and runs every test: the normal build, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, bounded fuzzing runs of the settings reader and
# the packet decoder, and the packages with their checks.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

./tools/setup.sh

echo "== code format"
./tools/format.sh --check

echo "== build and test"
cmake --preset normal
cmake --build --preset normal -j"$jobs"
ctest --preset normal

echo "== the benchmarks still build (bench.sh runs them)"
cmake --preset bench
cmake --build --preset bench -j"$jobs"

echo "== sanitizers"
cmake --preset sanitize
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize

echo "== fuzzing the settings readers, the packet decoder and the replay reader"
cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs"
corpus=$(mktemp -d)
packets=$(mktemp -d)
controls=$(mktemp -d)
replays=$(mktemp -d)
trap 'rm -rf "$corpus" "$packets" "$controls" "$replays"' EXIT
cp tools/fuzz/corpus/* "$corpus"/
./build-fuzz/bin/settings_fuzz -runs=30000 -max_len=1024 -timeout=10 "$corpus"
cp tools/fuzz/packet_corpus/* "$packets"/
./build-fuzz/bin/packet_fuzz -runs=100000 -max_len=2048 -timeout=10 "$packets"
cp tools/fuzz/zarvo_cfg_corpus/* "$controls"/
./build-fuzz/bin/zarvo_cfg_fuzz -runs=20000 -max_len=1024 -timeout=10 "$controls"
cp tools/fuzz/replay_corpus/* "$replays"/
./build-fuzz/bin/replay_fuzz -runs=30000 -max_len=4096 -timeout=10 "$replays"

echo "== packages: the .deb and the portable archive, linted and run as installed"
./tools/package.sh --check

echo "All tests passed."
