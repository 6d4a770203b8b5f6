#!/usr/bin/env bash
# The settings tool on Wayland alone: a headless weston, WAYLAND_DISPLAY set and no DISPLAY. Both dialogs must
# start and stay up (not abort as Qt does without its wayland platform); each is captured with
# weston-screenshooter into $ZARVO_SCREENSHOT_DIR (default: a temporary folder, removed) for a person to look at.
# Usage: wayland_test.sh PATH-TO-config. Skips (77) without weston.
set -uo pipefail
binary=$1
command -v weston >/dev/null && command -v weston-screenshooter >/dev/null || { echo "SKIP: no weston"; exit 77; }
work=$(mktemp -d)
chmod 700 "$work"
keep=${ZARVO_SCREENSHOT_DIR:-}
weston_pid=
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work WAYLAND_DISPLAY=wl-zarvo-test
unset DISPLAY QT_QPA_PLATFORM
weston --backend=headless-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --width=800 --height=600 --debug \
  --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$work/$WAYLAND_DISPLAY" ] && break; sleep 0.1; done
[ -S "$work/$WAYLAND_DISPLAY" ] || { echo "FAIL: weston did not start"; cat "$work/weston.log"; exit 1; }

status=0
mkdir -p "$work/copy/kestrum"
cp "$binary" "$work/copy/config"
printf '[Screen]\r\ndispX = 800\r\n' >"$work/copy/kestrum/config.cfg"
for dialog in main controls; do
  args=()
  [ "$dialog" = controls ] && args=(--controls)
  (cd "$work" && exec "$work/copy/config" "${args[@]}") >"$work/$dialog.out" 2>&1 &
  tool=$!
  sleep 3
  if ! kill -0 "$tool" 2>/dev/null; then
    wait "$tool"
    echo "FAIL ($dialog): the tool ended with status $?: $(cat "$work/$dialog.out")"
    status=1
    continue
  fi
  rm -f "$work"/wayland-screenshot*.png
  (cd "$work" && timeout 10 weston-screenshooter) >/dev/null 2>&1
  shot=$(ls "$work"/wayland-screenshot*.png 2>/dev/null | head -1)
  if [ -z "$shot" ] || [ ! -s "$shot" ]; then
    echo "FAIL ($dialog): no screenshot"
    status=1
  elif [ -n "$keep" ]; then
    mkdir -p "$keep" && cp "$shot" "$keep/config-$dialog-wayland.png"
  fi
  kill "$tool" 2>/dev/null
  wait "$tool" 2>/dev/null
done
[ "$status" -eq 0 ] && echo "PASS"
exit "$status"
