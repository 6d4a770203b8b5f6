#!/usr/bin/env bash
# Formats every tracked C++ file with the root .clang-format; with --check it changes nothing and fails on any
# file that is not formatted. The style is clang-format 14's reading of that file (Debian 12's clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac
format=${CLANG_FORMAT:-clang-format-14}
command -v "$format" >/dev/null || { echo "tools/format.sh: $format not found (tools/setup.sh installs it)" >&2; exit 2; }

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc')
[ ${#files[@]} -gt 0 ] || exit 0
if [ "$check" -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$format" --style=file --dry-run -Werror
  echo "format: ${#files[@]} files clean"
else
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$format" --style=file -i
fi
