#!/usr/bin/env bash
# Starts the real settings tool under Xvfb, edits its fields with xdotool, saves, and checks the file.
set -euo pipefail

binary=${1:?usage: smoke_test.sh path/to/config}
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/setup.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb_pid=""
config_pid=""
cleanup() {
  [ -n "$config_pid" ] && kill "$config_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Xvfb picks a free display itself and reports its number once it accepts clients.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb reported no display"
export DISPLAY=":$(tr -d '\n' <"$work/display")"
unset QT_QPA_PLATFORM

# The program folder is the folder of the executable, so the program runs from a copy.
program="$work/program"
mkdir -p "$program/kestrum"
cp "$binary" "$program/config"

start_config() {
  "$program/config" >"$work/config.log" 2>&1 &
  config_pid=$!
}

stop_config() {
  kill "$config_pid" 2>/dev/null || true
  wait "$config_pid" 2>/dev/null || true
  config_pid=""
}

# Prints the id of the first visible window with this exact title, waiting at most 20 s.
find_window() {
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) || true
  [ -n "$id" ] || fail "no window titled '$1' appeared; config log: $(cat "$work/config.log")"
  echo "$id"
}

# Waits at most 10 s until the settings file equals the expected bytes.
expect_file() {
  local expected=$1
  for _ in $(seq 100); do
    if [ -f "$program/kestrum/config.cfg" ] && cmp -s "$program/kestrum/config.cfg" <(printf '%b' "$expected"); then
      return 0
    fi
    sleep 0.1
  done
  echo "expected:"; printf '%b' "$expected" | od -c | head -40
  echo "found:"; od -c "$program/kestrum/config.cfg" 2>/dev/null | head -40
  fail "settings file differs"
}

keys() {
  xdotool key --clearmodifiers --delay 30 "$@"
}

echo "== a shipped file, every field changed from the keyboard"
printf '%b' '; delivered with the game\r\n[Screen]\r\ndispX = 1024\r\ndispY = 768\r\ndispCols = 32\r\n\r\n[Game]\r\nBouncing = .8\r\nTimeLimit = 0\r\nFragLimit = 10\r\nSpeedLimit = 20\r\n\r\n[Main]\r\ncursor = FALSE\r\n' \
  >"$program/kestrum/config.cfg"
start_config
window=$(find_window "Настройки") || exit 1
timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus $window"
read -r width height < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
[ "$width" = 313 ] && [ "$height" = 241 ] || fail "client area is ${width}x${height}, not 313x241"

# Focus starts on the save button; Tab walks slider, time, frags, speed, resolution.
keys Tab Home Right Right Right
keys Tab ctrl+a && xdotool type --delay 30 "7"
keys Tab ctrl+a && xdotool type --delay 30 "abc"
keys Tab ctrl+a BackSpace
keys Tab Up
xdotool mousemove --window "$window" 156 228 click 1
expect_file '; delivered with the game\r\n[Screen]\r\ndispX = 800\r\ndispY = 600\r\ndispCols = 32\r\n\r\n[Game]\r\nBouncing = .3\r\nTimeLimit = 7\r\nFragLimit = abc\r\nSpeedLimit =  \r\n\r\n[Main]\r\ncursor = FALSE\r\n'
kill -0 "$config_pid" 2>/dev/null || fail "config ended after saving"
stop_config

echo "== no settings file: the warning, then a save that creates the file"
rm -f "$program/kestrum/config.cfg"
start_config
window=$(find_window "Настройки") || exit 1
# Without a window manager a new window is not activated; focusing it does that, and so loads.
timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus $window"
warning=$(find_window "Не беспокойтесь!") || exit 1
[ -f "$program/kestrum/config.cfg" ] && fail "loading created the settings file"
timeout 10 xdotool windowfocus --sync "$warning" || fail "could not focus $warning"
keys Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name "^Не беспокойтесь!\$" >/dev/null || break
  sleep 0.1
done
timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus $window"
keys space
expect_file '[Game]\r\nBouncing = .8\r\nTimeLimit = 0\r\nFragLimit = 0\r\nSpeedLimit = 0\r\n'
stop_config

echo "PASS"
