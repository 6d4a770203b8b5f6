#!/usr/bin/env bash
# Without a reachable X display the tool says so on standard error and exits with status 1.
set -uo pipefail

binary=${1:?usage: no_display_test.sh path/to/config}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# A display number that no server listens on: the first free one from 900 up.
unused=900
while [ -e "/tmp/.X11-unix/X$unused" ] || [ -e "/tmp/.X$unused-lock" ]; do
  unused=$((unused + 1))
done

check() {
  local name=$1 reason=$2
  shift 2
  env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$@" timeout 20 "$binary" >"$work/out" 2>"$work/err"
  local code=$?
  local expected="config: no display: $reason"
  if [ "$code" -ne 1 ] || [ "$(cat "$work/err")" != "$expected" ]; then
    echo "FAIL ($name): status $code, stderr: $(cat "$work/err")"
    echo "  expected status 1, stderr: $expected"
    status=1
  fi
}

check "DISPLAY unset" "DISPLAY is not set" -u DISPLAY
check "DISPLAY empty" "DISPLAY is not set" DISPLAY=
check "no server" "cannot connect to X display \":$unused\"" DISPLAY=":$unused"
check "no compositor, no DISPLAY" "cannot connect to Wayland display \"wayland-$unused\" and DISPLAY is not set" \
  -u DISPLAY WAYLAND_DISPLAY="wayland-$unused" XDG_RUNTIME_DIR="$work"

[ "$status" -eq 0 ] && echo "PASS"
exit "$status"
