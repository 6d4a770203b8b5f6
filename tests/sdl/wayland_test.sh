#!/usr/bin/env bash
# The real zarvo on Wayland alone (WAYLAND_DISPLAY set, no DISPLAY, XDG_SESSION_TYPE=wayland).
# First a headless weston, which has no seat: SDL 2.26's Wayland driver would crash on it, so the game passes
# it over with one line and a clean status (1 with nothing else to show on, the X server where there is one).
# Then a weston with a seat, nested in a virtual X screen that only weston talks to: the menu and a match are
# captured by the compositor itself (weston-screenshooter), steered through weston's seat, and Escape ends
# the game with status 0. Screenshots are kept where ZARVO_SCREENSHOT_DIR names a folder.
# Usage: wayland_test.sh ZARVO KESTRUM. Skips (77) without weston.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../tools/xvfb.sh
source "$(dirname "$0")/../../tools/xvfb.sh"
# shellcheck source-path=SCRIPTDIR source=game_waits.sh
source "$(dirname "$0")/game_waits.sh"
# shellcheck source=screen_checks.sh
source "$(dirname "$0")/screen_checks.sh"

zarvo_exe=$1
kestrum=$2
keep=${ZARVO_SCREENSHOT_DIR:-}
if ! command -v weston >/dev/null || ! command -v weston-screenshooter >/dev/null; then
  echo "SKIP: no weston"
  exit 77
fi

work=$(mktemp -d /tmp/zarvo-wayland.XXXXXX)
chmod 700 "$work"
game_log="$work/game.err"
game_pid=""
weston_pid=""

cleanup() {
  if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then kill -9 "$game_pid" 2>/dev/null || true; fi
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The 800 x 600 field fills the 800 x 600 output: field pixels are screenshot pixels.
game="$work/game"
mkdir -p "$game"
cp "$zarvo_exe" "$game/zarvo"
cp -r "$kestrum" "$game/kestrum"
printf '[Screen]\r\ndispX = 800\r\ndispY = 600\r\ndispCols = 32\r\n\r\n[Game]\r\nBouncing = 1\r\nTimeLimit = 5\r\nFragLimit = 10\r\nSpeedLimit = 20\r\n\r\n[Main]\r\ncursor = FALSE\r\n' \
  >"$game/kestrum/config.cfg"

x_display=""
xvfb_start x_display 800x600x24 || fail "no X display could be started"
export XDG_RUNTIME_DIR=$work/runtime WAYLAND_DISPLAY=wl-zarvo-test XDG_SESSION_TYPE=wayland SDL_AUDIODRIVER=dummy
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY SDL_VIDEODRIVER WAYLAND_SOCKET

# weston BACKEND-ARGS...: a compositor on $WAYLAND_DISPLAY with an 800 x 600 output, once it accepts clients.
start_weston() {
  # --debug lets weston-screenshooter capture the output.
  weston "$@" --use-pixman --socket="$WAYLAND_DISPLAY" --width=800 --height=600 --idle-time=0 --no-config --debug \
    >"$work/weston.log" 2>&1 &
  weston_pid=$!
  local end=$((SECONDS + 20))
  until [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; do
    kill -0 "$weston_pid" 2>/dev/null || fail "weston $* ended at start-up: $(cat "$work/weston.log")"
    [ $SECONDS -lt $end ] || fail "weston $* made no socket"
    sleep 0.1
  done
}

stop_weston() {
  kill "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
  weston_pid=""
}

start_game() {
  (cd / && exec "$@" "$game/zarvo") >"$game_log" 2>&1 &
  game_pid=$!
}

# run_game EXPECTED-STATUS EXPECTED-ERRORS ENV...: a game that must end by itself within 10 s.
run_game() {
  local expected=$1 said=$2 status=0
  shift 2
  start_game env "$@"
  local end=$((SECONDS + 10))
  while kill -0 "$game_pid" 2>/dev/null; do
    [ $SECONDS -lt $end ] || fail "zarvo ($*) kept running on a compositor without a seat"
    sleep 0.1
  done
  wait "$game_pid" || status=$?
  game_pid=""
  [ "$status" -eq "$expected" ] || fail "zarvo ($*) ended with status $status, not $expected: $(cat "$game_log")"
  [ "$(cat "$game_log")" = "$said" ] || fail "zarvo ($*) said: $(cat "$game_log"); expected: $said"
}

# --- A compositor without a seat.
start_weston --backend=headless-backend.so
no_seat="Wayland display $WAYLAND_DISPLAY has no seat (no keyboard or pointer)"
run_game 1 "zarvo: no display: $no_seat" XDG_SESSION_TYPE=wayland
run_game 1 "zarvo: SDL could not start: $no_seat" SDL_VIDEODRIVER=wayland
# With an X server beside it the game uses that one, and says why in one line; SIGTERM ends it as Exit does.
start_game env DISPLAY="$x_display"
wait_until "the line that Wayland was passed over" 10 grep -q . "$game_log"
[ "$(cat "$game_log")" = "zarvo: $no_seat; using x11" ] || fail "unexpected line: $(cat "$game_log")"
wait_until "the game window on X" 10 env DISPLAY="$x_display" xdotool search --onlyvisible --name '^Zarvo$' >/dev/null
kill -TERM "$game_pid"
wait_for_end 5
stop_weston
echo "no seat: passed over with one line (status 1 alone, x11 beside an X server, SIGTERM ended it with 0)"

# --- A compositor with a seat, in an X window; the game itself has no DISPLAY.
DISPLAY=$x_display start_weston --backend=x11-backend.so
# The keys go where the X focus is; the game that was on this X screen took it with it.
DISPLAY=$x_display xdotool search --sync --class '^Weston Compositor$' windowfocus ||
  fail "weston's window on the X screen cannot take the focus"
shot() {
  rm -f "$work"/wayland-screenshot*.png
  (cd "$work" && timeout 10 weston-screenshooter) >/dev/null 2>&1 || return 1
  local taken=("$work"/wayland-screenshot*.png)
  [ -s "${taken[0]}" ] && mv "${taken[0]}" "$1"
}
button_area() { echo "140x32+330+$((220 + 40 * ($1 - 1)))"; }
# Weston's X backend moves its pointer by the X pointer's steps, from wherever it is: a sweep to the far
# corner first puts it at the output's origin, where the X pointer then is too. A jump reaches the game as
# the pointer entering its surface, which SDL does not pass on as a motion; the last step is a motion.
x_pointer() { DISPLAY=$x_display xdotool "$@"; }
point_at() {
  x_pointer mousemove 799 599 mousemove 0 0 mousemove $(($1 - 1)) "$2"
  sleep 0.1
  x_pointer mousemove "$1" "$2"
}

start_game env
menu_drawn() { shot "$work/menu.png" && above "$(mean "$work/menu.png" "$(button_area 1)")" 0.15; }
wait_until "the menu on the compositor's output" 30 menu_drawn
# The pointer sprite, off the buttons and inside the field's last 30 pixels, where it is not drawn; a second
# on, the FPS line has its first figure.
point_at 785 590
sleep 1
shot "$work/menu.png" || fail "no screenshot of the menu"
[ -n "$keep" ] && mkdir -p "$keep" && cp "$work/menu.png" "$keep/game-wayland-menu.png"
for k in 1 2 3 4 5; do
  above "$(mean "$work/menu.png" "$(button_area "$k")")" 0.15 || fail "menu button $k is not bright on the screenshot"
done
above 0.005 "$(mean "$work/menu.png" 250x300+40+150)" || fail "something is drawn left of the buttons"
above 0.005 "$(mean "$work/menu.png" 280x300+480+150)" || fail "something is drawn right of the buttons"
echo "menu: shown on Wayland, five bright buttons on black"

# Play, then both balls steered; the scores are at (30, 30) in green and (740, 30) in blue.
point_at 400 236
sleep 0.3
x_pointer click 1
match_shown() {
  shot "$work/match1.png" && above "$(mean "$work/match1.png" 40x50+30+30 G)" 0.05 &&
    above "$(mean "$work/match1.png" 40x50+740+30 B)" 0.05
}
wait_until "a match after a click on Play" 10 match_shown
moved=0
balls_moved() {
  shot "$work/match2.png" || return 1
  moved=$(compare -metric AE "$work/match1.png" "$work/match2.png" null: 2>&1 || true)
  above "$moved" 2000
}
x_pointer keydown Right keydown Down keydown a keydown w
wait_until "the balls to move under the held keys" 5 balls_moved
x_pointer keyup Right keyup Down keyup a keyup w
[ -n "$keep" ] && cp "$work/match2.png" "$keep/game-wayland-match.png"
echo "match: started by a click, the balls moved under held keys ($moved pixels changed)"

# A held Escape closes the match; Escape on the menu ends the program with status 0.
x_pointer keydown Escape
sleep 0.25
x_pointer keyup Escape
menu_again() { shot "$work/after.png" && above "$(mean "$work/after.png" "$(button_area 3)")" 0.15; }
wait_until "the menu after the match" 10 menu_again
x_pointer key Escape
wait_for_end 10
# Without a decoration plugin installed, libdecor says so itself; nothing else may be said.
said=$(grep -v -e "^Couldn't open plugin directory" -e '^No plugins found, falling back on no decorations$' "$game_log" || true)
[ -z "$said" ] || fail "zarvo wrote to standard error on Wayland: $said"
echo "PASS"
