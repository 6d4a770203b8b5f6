#!/usr/bin/env bash
# Runs zarvo-sim on one recorded case and compares stdout, stderr, exit status and Debug.txt with the
# recorded ones; with --record writes them instead.
#   golden_case.sh SIM GRAPH_DIR CASE_DIR [--record]
# A case folder holds script.txt, dirs.txt (the program folder's folders, empty ones included),
# shipped.txt (paths that hold the shipped sprite sheets) and folder/ (every other file of the program
# folder), and the expected.* files.
set -euo pipefail
sim=$(realpath "$1") graph=$(realpath "$2") case=$(realpath "$3") mode=${4:-compare}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/prog"
if [ -f "$case/dirs.txt" ]; then
  while IFS= read -r d; do [ -n "$d" ] && mkdir -p "$work/prog/$d"; done <"$case/dirs.txt"
fi
if [ -d "$case/folder" ]; then cp -a "$case/folder/." "$work/prog/"; fi
if [ -f "$case/shipped.txt" ]; then
  while IFS= read -r f; do [ -n "$f" ] && cp "$graph/$(basename "$f")" "$work/prog/$f"; done <"$case/shipped.txt"
fi
cp "$case/script.txt" "$work/script.txt"

# Relative paths, so nothing printed depends on where the run took place.
status=0
(cd "$work" && "$sim" prog script.txt >out.txt 2>err.txt) || status=$?
echo "$status" >"$work/status.txt"
if [ -f "$work/prog/Debug.txt" ]; then cp "$work/prog/Debug.txt" "$work/debug.txt"; else : >"$work/debug.txt"; fi

if [ "$mode" = --record ]; then
  cp "$work/out.txt" "$case/expected.stdout"
  cp "$work/err.txt" "$case/expected.stderr"
  cp "$work/status.txt" "$case/expected.status"
  cp "$work/debug.txt" "$case/expected.debug"
  exit 0
fi

failed=0
for part in stdout:out.txt stderr:err.txt status:status.txt debug:debug.txt; do
  name=${part%%:*} file=${part#*:}
  if ! cmp -s "$case/expected.$name" "$work/$file"; then
    echo "golden: $(basename "$case"): $name differs" >&2
    diff -u "$case/expected.$name" "$work/$file" | head -40 >&2 || true
    failed=1
  fi
done
exit "$failed"
