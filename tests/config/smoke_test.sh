#!/usr/bin/env bash
# Starts the real settings tool under Xvfb, edits its fields with xdotool, saves, and checks the file.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../tools/xvfb.sh
source "$(dirname "$0")/../../tools/xvfb.sh"

binary=${1:?usage: smoke_test.sh path/to/config}
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/setup.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
config_pid=""
cleanup() {
  [ -n "$config_pid" ] && kill "$config_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

xvfb_start DISPLAY 1024x768x24 || fail "no X display could be started"
export DISPLAY
unset QT_QPA_PLATFORM

# The program folder is the folder of the executable, so the program runs from a copy.
program="$work/program"
mkdir -p "$program/kestrum"
cp "$binary" "$program/config"

start_config() {
  "$program/config" "$@" >"$work/config.log" 2>&1 &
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

# Key events sent to the window itself: the tool is never given the focus, as with no window manager
# or one that stops focus stealing.
keys_to() {
  local window=$1
  shift
  xdotool key --window "$window" --delay 30 "$@" 2>>"$work/xdotool.log"  # it asks for the focus and warns of PointerRoot
}

# The X input focus, to check that the tool never took it.
focus_of_display() {
  xdotool getwindowfocus 2>/dev/null || echo none
}

echo "== no settings file: the warning appears although the dialog never has the focus"
rm -f "$program/kestrum/config.cfg"
focus_before=$(focus_of_display)
start_config
window=$(find_window "Настройки") || exit 1
read -r width height < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
[ "$width" = 313 ] && [ "$height" = 241 ] || fail "client area is ${width}x${height}, not 313x241"
warning=$(find_window "Не беспокойтесь!") || exit 1
[ -f "$program/kestrum/config.cfg" ] && fail "loading created the settings file"
# The modal box may take the focus for itself; the dialog behind it never had it.
[ "$(focus_of_display)" != "$window" ] || fail "the dialog has the focus"
stop_config

echo "== a file: a save without the focus keeps the loaded values, bytes the dialog cannot show included"
# cp1251 text in SpeedLimit, which a UTF-8 locale cannot show; 0.3 is written as .3, dispY follows dispX.
printf '%b' '; delivered with the game\r\n[Screen]\r\ndispX = 800\r\ndispY = 123\r\ndispCols = 32\r\n\r\n[Game]\r\nBouncing = 0.3\r\nTimeLimit = 7\r\nFragLimit = 10\r\nSpeedLimit = \xe1\xfb\xf1\xf2\xf0\xee\r\n\r\n[Main]\r\ncursor = FALSE\r\n' \
  >"$program/kestrum/config.cfg"
focus_before=$(focus_of_display)
start_config
window=$(find_window "Настройки") || exit 1
sleep 0.5
xdotool search --onlyvisible --name "^Не беспокойтесь!\$" >/dev/null && fail "a warning for a known resolution"
# The save button holds the keyboard focus of the dialog from the start.
keys_to "$window" space
expect_file '; delivered with the game\r\n[Screen]\r\ndispX = 800\r\ndispY = 600\r\ndispCols = 32\r\n\r\n[Game]\r\nBouncing = .3\r\nTimeLimit = 7\r\nFragLimit = 10\r\nSpeedLimit = \xe1\xfb\xf1\xf2\xf0\xee\r\n\r\n[Main]\r\ncursor = FALSE\r\n'
kill -0 "$config_pid" 2>/dev/null || fail "config ended after saving"
[ "$(focus_of_display)" = "$focus_before" ] || fail "the tool took the focus"
stop_config

echo "== a read-only file: the save is refused with a message box and the file stays"
chmod 0444 "$program/kestrum/config.cfg"
before=$(od -An -c "$program/kestrum/config.cfg")
start_config
window=$(find_window "Настройки") || exit 1
keys_to "$window" space
find_window "Не сохранено" >/dev/null || exit 1
[ "$(od -An -c "$program/kestrum/config.cfg")" = "$before" ] || fail "a read-only file was changed"
stop_config

echo "== --controls: a key pressed on the real display is bound by its scan code, Escape refused"
start_config --controls
window=$(find_window "Управление") || exit 1
[ -f "$program/kestrum/zarvo.cfg" ] && fail "opening the controls created zarvo.cfg"
# From the save button, Tab reaches player 1's left key; Space waits for a key, which Escape is not.
keys_to "$window" Tab space Escape space q shift+Tab space
for _ in $(seq 100); do
  [ -f "$program/kestrum/zarvo.cfg" ] && break
  sleep 0.1
done
grep -q '^Player1Left = Q'$'\r''$' "$program/kestrum/zarvo.cfg" || fail "Q not bound: $(od -c "$program/kestrum/zarvo.cfg" | head)"
grep -q '^Player2Left = A'$'\r''$' "$program/kestrum/zarvo.cfg" || fail "player 2 lost its key"
grep -q ';' "$program/kestrum/zarvo.cfg" && fail "zarvo.cfg holds a comment"
grep -q 'Escape' "$program/kestrum/zarvo.cfg" && fail "Escape was bound"
xdotool search --onlyvisible --name "^Не сохранено\$" >/dev/null && fail "a failure box after a good save"
stop_config

echo "== an unknown option is refused"
status=0
"$program/config" --no-such-option >"$work/config.log" 2>&1 || status=$?
[ "$status" = 2 ] || fail "an unknown option gave status $status: $(cat "$work/config.log")"
grep -q 'unknown option --no-such-option' "$work/config.log" || fail "no message for an unknown option"

echo "PASS"
