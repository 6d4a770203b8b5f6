#!/usr/bin/env bash
# Runs the real zarvo on a virtual X screen: a refused mode with its log and Exit button, then the menu,
# a match, the credits and quitting, checked on screenshots; and the pacing of flips where vsync does not wait.
# Last, under openbox on a screen of its own: one click on Exit ends the program while another window has
# the focus, and a minimised game presents no frame while its match clock goes on.
# Usage: smoke_test.sh ZARVO KESTRUM OUTDIR [FLIP_PACING_PROBE [PRESENT_RECORDER]]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../tools/xvfb.sh
source "$(dirname "$0")/../../tools/xvfb.sh"
# shellcheck source-path=SCRIPTDIR source=game_waits.sh
source "$(dirname "$0")/game_waits.sh"
# shellcheck source=screen_checks.sh
source "$(dirname "$0")/screen_checks.sh"

zarvo_exe=$1
kestrum=$2
outdir=$3
flip_probe=${4:-}
present_recorder=${5:-}

screen_w=1280
screen_h=1024
field_w=800
field_h=600

work=$(mktemp -d /tmp/zarvo-smoke.XXXXXX)
game_log="$work/game.log"
game_pid=""
helper_pids=()

cleanup() {
  if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then kill -9 "$game_pid" 2>/dev/null || true; fi
  for pid in "${helper_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A program folder of its own: the game, its data and a settings file of the given mode.
make_folder() {
  local folder=$1 depth=$2
  mkdir -p "$folder"
  cp "$zarvo_exe" "$folder/zarvo"
  cp -r "$kestrum" "$folder/kestrum"
  printf '[Screen]\r\ndispX = %s\r\ndispY = %s\r\ndispCols = %s\r\n\r\n[Game]\r\nBouncing = 1\r\nTimeLimit = 5\r\nFragLimit = 10\r\nSpeedLimit = 20\r\n\r\n[Main]\r\ncursor = FALSE\r\n' \
    "$field_w" "$field_h" "$depth" >"$folder/kestrum/config.cfg"
}

start_game() {
  # Started from another working directory: the game finds its files beside itself.
  (cd / && exec "$1/zarvo") >"$work/game.log" 2>&1 &
  game_pid=$!
}




# The field letterboxed on the screen, as the display places it.
scale=$(awk -v sw=$screen_w -v sh=$screen_h -v fw=$field_w -v fh=$field_h \
  'BEGIN { s = sw / fw; if (sh / fh < s) s = sh / fh; print s }')
box_w=$(awk -v s="$scale" -v fw=$field_w 'BEGIN { printf "%d", fw * s + 0.5 }')
box_h=$(awk -v s="$scale" -v fh=$field_h 'BEGIN { printf "%d", fh * s + 0.5 }')
box_x=$(((screen_w - box_w) / 2))
box_y=$(((screen_h - box_h) / 2))

sx() { awk -v s="$scale" -v o=$box_x -v v="$1" 'BEGIN { printf "%d", o + v * s }'; }
sy() { awk -v s="$scale" -v o=$box_y -v v="$1" 'BEGIN { printf "%d", o + v * s }'; }
# A field rectangle as a screen crop geometry.
area() {
  local x=$1 y=$2 w=$3 h=$4
  local x0 y0 x1 y1
  x0=$(sx "$x"); y0=$(sy "$y"); x1=$(sx $((x + w))); y1=$(sy $((y + h)))
  echo "$((x1 - x0))x$((y1 - y0))+$x0+$y0"
}

menu_x=$((field_w / 2 - 70))
button_top() { echo $((field_h / 2 - 80 + 40 * ($1 - 1))); }
button_area() { area "$menu_x" "$(button_top "$1")" 140 32; }
point_at_button() { xdotool mousemove "$(sx $((menu_x + 70)))" "$(sy $(($(button_top "$1") + 16)))"; }



xvfb_start DISPLAY "${screen_w}x${screen_h}x24" || fail "no X display could be started"
export DISPLAY
# A silent audio driver that always opens: what the game says must not depend on the machine's sound cards.
export SDL_AUDIODRIVER=dummy
echo "X display $DISPLAY, field at ${box_w}x${box_h}+${box_x}+${box_y}"

# --- Xvfb has no vsync: the flips keep to the 60 Hz refresh on their own, on average to a third of a
# millisecond over 120 frames.
if [ -n "$flip_probe" ]; then
  pacing=$("$flip_probe" 120) || fail "the flip pacing probe failed"
  echo "flip intervals: $pacing"
  mean_ms=$(echo "$pacing" | awk '{ print $4 }')
  awk -v m="$mean_ms" 'BEGIN { exit !(m >= 16.667 - 0.3 && m <= 16.667 + 0.3) }' ||
    fail "flips are $mean_ms ms apart on average, not 16.67 ms"
fi

# --- A refused colour depth: the log tells why, Debug.txt gets its line, Exit ends the program.
refused="$work/refused"
make_folder "$refused" 8
start_game "$refused"
form_x=$(((screen_w - 417) / 2))
form_y=$(((screen_h - 334) / 2))
log_box_drawn() { shot "$work/form.png"; above "$(mean "$work/form.png" "300x200+$((form_x + 40))+$((form_y + 60))")" 0.9; }
wait_until "the start-up form with its log" 20 log_box_drawn
sleep 0.5
shot "$outdir/smoke-refused-mode.png"
[ -f "$refused/Debug.txt" ] || fail "no Debug.txt after a refused mode"
[ "$(wc -l <"$refused/Debug.txt")" -eq 1 ] || fail "Debug.txt should hold one line"
grep -Eq '^[0-9]{2}:[0-9]{2}:[0-9]{2}[0-9]{2}-[0-9]{2}-[0-9]{4} - Error [0-9]+: .* in function CreateDDS\.'$'\r''$' \
  "$refused/Debug.txt" || fail "unexpected Debug.txt line: $(cat -A "$refused/Debug.txt")"
click_exit() { xdotool mousemove $((form_x + 314 + 47)) $((form_y + 305 + 11)) click 1; }
click_exit
wait_for_end 10
echo "refused mode: form shown, Debug.txt written, Exit ended the program"

# --- The real game at 800 x 600 x 32.
game="$work/game"
make_folder "$game" 32
start_game "$game"
menu_drawn() { shot "$work/menu.png"; above "$(mean "$work/menu.png" "$(button_area 1)")" 0.15; }
wait_until "the menu" 30 menu_drawn
# Within the field's last 30 pixels the pointer sprite would stick out, so it is not drawn.
xdotool mousemove "$(sx 785)" "$(sy 590)"
sleep 1
menu="$outdir/smoke-menu.png"
shot "$menu"

above "$(mean "$menu" "${screen_w}x${screen_h}+0+0")" 0 || fail "the screen is all black"
for k in 1 2 3 4 5; do
  above "$(mean "$menu" "$(button_area "$k")")" 0.15 || fail "menu button $k is not where the field puts it"
done
# Nothing is drawn beside the buttons, nor on the bars around the field; the FPS line is at (10, 10).
above 0.005 "$(mean "$menu" "$(area 40 150 250 300)")" || fail "something is drawn left of the buttons"
above 0.005 "$(mean "$menu" "$(area 480 150 280 300)")" || fail "something is drawn right of the buttons"
if [ "$box_y" -gt 0 ]; then
  above 0.001 "$(mean "$menu" "${screen_w}x${box_y}+0+0")" || fail "the bar above the field is not black"
fi
above "$(mean "$menu" "$(area 10 10 60 14)")" 0.02 || fail "no FPS line at the top-left corner"

# Alt+Enter: the field in a window of its own size (1x fits in 90 % of this screen), then letterboxed in a
# wider window, then Alt+Enter again: the whole screen, letterboxed as before.
window_geometry() { xdotool search --name '^Zarvo$' getwindowgeometry --shell | tr '\n' ' '; }
in_window() {
  local geom
  geom=$(window_geometry)
  eval "$geom"
  [ "$WIDTH" -eq "$1" ] && [ "$HEIGHT" -eq "$2" ]
}
xdotool key alt+Return
wait_until "a window of the field's size after Alt+Enter" 10 in_window "$field_w" "$field_h"
eval "$(window_geometry)"
win_x=$X win_y=$Y
windowed_menu() {
  shot "$work/windowed.png"
  above "$(mean "$work/windowed.png" "140x32+$((win_x + menu_x))+$((win_y + $(button_top 1)))")" 0.15
}
wait_until "the menu in the window" 10 windowed_menu
cp "$work/windowed.png" "$outdir/smoke-windowed.png"
xdotool search --name '^Zarvo$' windowsize --sync 1000 600 || xdotool search --name '^Zarvo$' windowsize 1000 600
wait_until "the window to widen" 10 in_window 1000 600
letterboxed_in_window() {
  shot "$work/windowed-wide.png"
  above "$(mean "$work/windowed-wide.png" "140x32+$((win_x + 100 + menu_x))+$((win_y + $(button_top 1)))")" 0.15 &&
    above 0.001 "$(mean "$work/windowed-wide.png" "90x600+$((win_x + 5))+$win_y")"
}
wait_until "the field letterboxed in the wider window" 10 letterboxed_in_window
xdotool key alt+Return
wait_until "the whole screen after Alt+Enter again" 10 in_window "$screen_w" "$screen_h"
fullscreen_again() {
  shot "$work/full-again.png"
  above "$(mean "$work/full-again.png" "$(button_area 1)")" 0.15 && above "$(mean "$work/full-again.png" "$(button_area 5)")" 0.15
}
wait_until "the letterboxed field on the whole screen again" 10 fullscreen_again
if [ "$box_y" -gt 0 ]; then
  above 0.001 "$(mean "$work/full-again.png" "${screen_w}x${box_y}+0+0")" || fail "the bar above the field is not black again"
fi
# The window comes back at the size it was given, not at its first size.
xdotool key alt+Return
wait_until "the window at its widened size after Alt+Enter" 10 in_window 1000 600
xdotool key alt+Return
wait_until "the whole screen after the third Alt+Enter" 10 in_window "$screen_w" "$screen_h"
wait_until "the letterboxed field on the whole screen once more" 10 fullscreen_again
echo "Alt+Enter: window, letterboxed in it, the full screen, the window at its new size, and the full screen"

# The pointer over button 1 lights it up: the mouse reports field pixels.
point_at_button 1
highlighted() { shot "$work/hover.png"; above "$(mean "$work/hover.png" "$(button_area 1)" R)" "$(mean "$menu" "$(button_area 1)" R)"; }
wait_until "button 1 to light up under the pointer" 10 highlighted

# Start a match, steer both balls with the arrows and W/A/S/D.
xdotool click 1
sleep 0.7
shot "$work/match1.png"
# The two scores: green at (30, 30), blue at (740, 30).
above "$(mean "$work/match1.png" "$(area 30 30 40 50)" G)" 0.05 || fail "no score of player 1 after Play"
above "$(mean "$work/match1.png" "$(area 740 30 40 50)" B)" 0.05 || fail "no score of player 2 after Play"
xdotool keydown Right keydown Down keydown a keydown w
sleep 0.8
xdotool keyup Right keyup Down keyup a keyup w
xdotool keydown Left keydown s
sleep 0.4
xdotool keyup Left keyup s
sleep 0.3
alive
shot "$work/match2.png"
playfield=$(area 0 80 800 520)
# Through files: ImageMagick's policy may refuse /dev/fd, and its message is no count.
convert "$work/match1.png" -crop "$playfield" +repage "$work/field1.png"
convert "$work/match2.png" -crop "$playfield" +repage "$work/field2.png"
moved=$(compare -metric AE "$work/field1.png" "$work/field2.png" null: 2>&1 || true)
[[ "$moved" =~ ^[0-9]+$ ]] || fail "compare said: $moved"
above "$moved" 500 || fail "the balls did not move ($moved pixels changed)"
cp "$work/match2.png" "$outdir/smoke-match.png"

# Escape held through a movement tick closes the match; the menu names the result.
xdotool keydown Escape
sleep 0.25
xdotool keyup Escape
menu_again() { shot "$work/after.png"; above "$(mean "$work/after.png" "$(button_area 3)")" 0.15; }
wait_until "the menu after the match" 10 menu_again
above "$(mean "$work/after.png" "$(area 230 460 320 50)")" 0.01 || fail "no result line under the buttons"

# Credits, and back.
point_at_button 4
sleep 0.3
xdotool click 1
sleep 1
shot "$work/credits.png"
cp "$work/credits.png" "$outdir/smoke-credits.png"
above "$(mean "$work/credits.png" "$(area 0 0 800 600)" G)" "$(mean "$work/credits.png" "$(area 0 0 800 600)" B)" ||
  fail "the credits are not on the screen"
xdotool key Escape
wait_until "the menu after the credits" 10 menu_again

# Escape on the menu ends the program after its frame.
xdotool key Escape
wait_for_end 10
echo "menu, match, credits and quitting: passed; screenshots in $outdir"

# --- Windowed = 1 in zarvo.cfg: the game starts in the window, F11 takes it to the whole screen.
windowed="$work/windowed"
make_folder "$windowed" 32
printf '[Display]\r\nWindowed = 1\r\n' >"$windowed/kestrum/zarvo.cfg"
start_game "$windowed"
wait_until "the game to start in a window" 30 in_window "$field_w" "$field_h"
eval "$(window_geometry)"
win_x=$X win_y=$Y
wait_until "the menu in the first window" 20 windowed_menu
xdotool key F11
wait_until "the whole screen after F11" 10 in_window "$screen_w" "$screen_h"
wait_until "the field on the whole screen after F11" 10 fullscreen_again
xdotool key Escape
wait_for_end 10
[ ! -s "$work/game.log" ] || fail "zarvo wrote to standard error: $(cat "$work/game.log")"
echo "Windowed = 1: started in the window, F11 to the full screen"

# --- Under a window manager the first click on an inactive window activates it; that same click is Exit.
command -v openbox >/dev/null || fail "openbox is not installed (tools/setup.sh installs it)"
xvfb_start DISPLAY "${screen_w}x${screen_h}x24" || fail "no second X display could be started"
openbox >"$work/openbox.log" 2>&1 &
helper_pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until_wm() {
  local end=$((SECONDS + 20))
  until wm_running; do [ $SECONDS -lt $end ] || fail "openbox did not start: $(cat "$work/openbox.log")"; sleep 0.2; done
}
wait_until_wm
start_game "$refused"
rm -f "$refused/Debug.txt"
wait_until "the start-up form under openbox" 20 log_box_drawn
# Another window takes the focus, away from the form it does not cover.
xlogo -geometry 100x100+0+0 >/dev/null 2>&1 &
helper_pids+=($!)
other_focused() { xdotool search --sync --class xlogo windowactivate --sync >/dev/null 2>&1; }
wait_until "another window to take the focus" 10 other_focused
[ "$(xdotool getactivewindow getwindowname 2>/dev/null)" != "Zarvo" ] || fail "the form kept the focus"
click_exit
wait_for_end 5
echo "openbox: one click on Exit of an inactive form ended the program"

# --- Minimised during a match: nothing is drawn and little CPU is used; shown again, the match is there.
cpu_percent() {
  local seconds=$1 before after
  before=$(awk '{ print $14 + $15 }' "/proc/$game_pid/stat")
  sleep "$seconds"
  after=$(awk '{ print $14 + $15 }' "/proc/$game_pid/stat")
  awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}
in_match() { shot "$work/openbox-match.png"; above "$(mean "$work/openbox-match.png" "$(area 30 30 40 50)" G)" 0.05; }
if [ -n "$present_recorder" ]; then
  (cd / && LD_PRELOAD="$present_recorder" ZARVO_PRESENT_COUNTER="$work/presents" exec "$game/zarvo") \
    >"$work/game.log" 2>&1 &
  game_pid=$!
else
  start_game "$game"
fi
wait_until "the menu under openbox" 30 menu_drawn
point_at_button 1
sleep 0.3
xdotool click 1
wait_until "a match under openbox after Play" 10 in_match
presented() { od -An -t u8 -N8 "$work/presents" | tr -d ' '; }
shown_from=$([ -n "$present_recorder" ] && presented || echo 0)
echo "shown: $(cpu_percent 5) % of a core over 5 s"
shown_to=$([ -n "$present_recorder" ] && presented || echo 0)
xdotool search --name '^Zarvo$' windowminimize
sleep 1
minimised_from=$([ -n "$present_recorder" ] && presented || echo 0)
minimised_percent=$(cpu_percent 10)
alive
echo "minimised: ${minimised_percent} % of a core over 10 s"
if [ -n "$present_recorder" ]; then
  minimised_to=$(presented)
  echo "frames presented: $((shown_to - shown_from)) shown in 5 s, $((minimised_to - minimised_from)) minimised in 10 s"
  [ $((shown_to - shown_from)) -gt 30 ] || fail "the shown game presented too few frames"
  [ $((minimised_to - minimised_from)) -le 2 ] || fail "a minimised game presented $((minimised_to - minimised_from)) frames"
fi
xdotool search --name '^Zarvo$' windowactivate
wait_until "the match drawn again after the window is shown" 10 in_match
cp "$work/openbox-match.png" "$outdir/smoke-openbox-after-minimised.png"
xdotool keydown Escape
sleep 0.25
xdotool keyup Escape
sleep 0.5
xdotool key Escape
wait_for_end 10
echo "openbox: minimised, the game drew nothing and came back to its match"
