#!/usr/bin/env bash
# Records the golden set anew from the current zarvo-sim: the runs of the scenario tests, taken down as
# they happen, and the hand-written cases in tests/golden/cases/own.*. Review the diff before committing.
#   tools/golden.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cases=tests/golden/cases

cmake --build "$build" --target zarvo-sim scenario_test -j"$(nproc)"
find "$cases" -mindepth 1 -maxdepth 1 -type d ! -name 'own.*' -exec rm -rf {} +
ZARVO_GOLDEN_DUMP="$PWD/$cases" "$build/bin/scenario_test" >/dev/null
for c in "$cases"/*/; do
  tests/golden/golden_case.sh "$build/bin/zarvo-sim" kestrum/graph "${c%/}" --record
done
echo "Recorded $(find "$cases" -mindepth 1 -maxdepth 1 -type d | wc -l) cases in $cases"
