#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and runs every test: the normal build, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, bounded fuzzing runs of the settings reader and
# the packet decoder, and the packages with their checks.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

./tools/setup.sh

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j2 --timeout 300

echo "== sanitizers"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZARVO_SANITIZE=ON -DZARVO_BENCHMARKS=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j2 --timeout 600

echo "== fuzzing the settings reader and the packet decoder"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARVO_FUZZ=ON -DZARVO_CORE_ONLY=ON -DZARVO_BENCHMARKS=OFF
cmake --build build-fuzz -j"$jobs" --target settings_fuzz packet_fuzz
corpus=$(mktemp -d)
packets=$(mktemp -d)
trap 'rm -rf "$corpus" "$packets"' EXIT
cp tools/fuzz/corpus/* "$corpus"/
./build-fuzz/bin/settings_fuzz -runs=30000 -max_len=1024 -timeout=10 "$corpus"
cp tools/fuzz/packet_corpus/* "$packets"/
./build-fuzz/bin/packet_fuzz -runs=100000 -max_len=2048 -timeout=10 "$packets"

echo "== packages: the .deb and the portable archive, linted and run as installed"
./tools/package.sh --check

echo "All tests passed."
