#!/usr/bin/env bash
# The real zarvo's sound, recorded by SDL's disk audio driver on a virtual X screen: a match with one wall
# hit is heard as the menu click, the hit (on the left, where the ball is), the re-placement 32 ticks later
# and the end, with silence between; Volume = 0 opens no device; a driver that cannot start leaves a silent
# game and one line on standard error.
# Usage: sound_xvfb_test.sh ZARVO KESTRUM
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../tools/xvfb.sh
source "$(dirname "$0")/../../tools/xvfb.sh"
# shellcheck source-path=SCRIPTDIR source=game_waits.sh
source "$(dirname "$0")/game_waits.sh"
# shellcheck source=screen_checks.sh
source "$(dirname "$0")/screen_checks.sh"

zarvo_exe=$1
kestrum=$2

screen_w=800
screen_h=600
work=$(mktemp -d /tmp/zarvo-sound.XXXXXX)
game_log="$work/game.err"
game_pid=""

cleanup() {
  if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then kill -9 "$game_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

make_folder() {
  local folder=$1
  mkdir -p "$folder"
  cp "$zarvo_exe" "$folder/zarvo"
  cp -r "$kestrum" "$folder/kestrum"
  printf '[Screen]\r\ndispX = 800\r\ndispY = 600\r\ndispCols = 32\r\n\r\n[Game]\r\nBouncing = 1\r\nTimeLimit = 5\r\nFragLimit = 10\r\nSpeedLimit = 20\r\n\r\n[Main]\r\ncursor = FALSE\r\n' \
    >"$folder/kestrum/config.cfg"
}

start_game() {
  local folder=$1; shift
  (cd / && exec env "$@" "$folder/zarvo") >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
}

# The first menu button, at (330, 220) on the 800 x 600 field, which fills this screen.
menu_drawn() { shot "$work/menu.png"; above "$(convert "$work/menu.png" -crop 140x32+330+220 +repage -format '%[fx:mean]' info:)" 0.15; }



raw() { sox -t raw -r 48000 -e signed -b 16 -c 2 "$@"; }
# RMS of one channel (1 left, 2 right) over a window of the recording, in full scale.
rms() { raw "$1" -n trim "$2" "$3" remix "$4" stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'; }
peak() { raw "$1" -n trim "$2" "$3" stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }'; }

xvfb_start DISPLAY "${screen_w}x${screen_h}x24" || fail "no X display could be started"
export DISPLAY

# --- A match, recorded.
game="$work/game"
recording="$work/match.raw"
make_folder "$game"
start_game "$game" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$recording"
wait_until "the menu" 30 menu_drawn
[ -f "$recording" ] || fail "the disk driver has written nothing: was the device opened?"
xdotool mousemove 400 236 click 1
sleep 0.5
# Player 1 runs into the left wall; the key is let go during the pause, so nothing else moves.
xdotool keydown Left
sleep 1.3
xdotool keyup Left
sleep 1.2
# Escape through a tick closes the match: player 2 has the point.
xdotool keydown Escape
sleep 0.25
xdotool keyup Escape
sleep 1
xdotool key Escape
wait_for_end 10
# SDL's disk driver announces itself; nothing else may be said.
! grep -v '^CRITICAL: ' "$work/game.err" | grep -q . || fail "unexpected standard error: $(cat "$work/game.err")"

# The sounds as runs of loud 10 ms windows; quiet gaps under 30 ms belong to the sound around them.
bursts=$(raw "$recording" -t dat - | awk '
  /^;/ { next }
  {
    w = int($1 * 100)
    if (w != cur) { flush(); cur = w; sum = 0; n = 0 }
    sum += $2 * $2 + $3 * $3; n++
  }
  function flush() {
    if (n == 0) return
    loud = sqrt(sum / (2 * n)) > 0.005
    if (loud) { if (start < 0 || cur - last > 3) { if (start >= 0) print start, last; start = cur } last = cur }
  }
  BEGIN { start = -1; cur = -1 }
  END { flush(); if (start >= 0) print start, last }')
echo "sounds heard (10 ms windows, first and last):"
echo "$bursts"
[ "$(echo "$bursts" | grep -c .)" -eq 4 ] || fail "expected click, wall, re-placement and end: 4 sounds"

read -r click_s click_e wall_s wall_e place_s place_e end_s end_e <<<"$(echo "$bursts" | tr '\n' ' ')"
at() { awk -v w="$1" 'BEGIN { printf "%.2f", w / 100 }'; }
span() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b - a + 1) / 100 }'; }

# Silence between the sounds, from 100 ms after one falls below the threshold (its tail of decay) to the
# window before the next: not a sample above the floor.
for gap in "$click_e $wall_s" "$wall_e $place_s" "$place_e $end_s"; do
  read -r from to <<<"$gap"
  from=$((from + 10)); to=$((to - 1))
  [ "$to" -gt "$from" ] || continue
  p=$(peak "$recording" "$(at "$from")" "$(span "$from" "$to")")
  above 0.002 "$p" || fail "sound between $(at "$from") s and $(at "$to") s (peak $p)"
done

# The wall hit is on the left, where player 1's ball is; the re-placement and the end are in the middle.
left=$(rms "$recording" "$(at "$wall_s")" "$(span "$wall_s" "$wall_e")" 1)
right=$(rms "$recording" "$(at "$wall_s")" "$(span "$wall_s" "$wall_e")" 2)
echo "wall hit at $(at "$wall_s") s: left RMS $left, right RMS $right"
above "$left" "$(awk -v r="$right" 'BEGIN { print 4 * r }')" || fail "the wall hit is not heard on the left"
for b in "$place_s $place_e" "$end_s $end_e"; do
  read -r s e <<<"$b"
  l=$(rms "$recording" "$(at "$s")" "$(span "$s" "$e")" 1)
  r=$(rms "$recording" "$(at "$s")" "$(span "$s" "$e")" 2)
  awk -v l="$l" -v r="$r" 'BEGIN { exit !(l > 0 && (l - r) / l < 0.05 && (r - l) / l < 0.05) }' ||
    fail "the sound at $(at "$s") s is not in the middle (left $l, right $r)"
done

# 32 ticks of 30 ms from the hit to the re-placement, give or take the frames the ticks run in. The disk
# driver waits a whole 10 ms per buffer of 10.67 ms, so its file runs up to 1/15 ahead of the clock:
# 960 ms of play are up to 1024 ms of file.
gap_ms=$(((place_s - wall_s) * 10))
echo "wall hit to re-placement: $gap_ms ms"
[ "$gap_ms" -ge 920 ] && [ "$gap_ms" -le 1060 ] || fail "the re-placement came $gap_ms ms after the hit, not about 960"

# --- Volume = 0: no device at all, so the disk driver never writes its file, and no line about it.
quiet="$work/quiet"
make_folder "$quiet"
printf '[Sound]\r\nVolume = 0\r\n' >"$quiet/kestrum/zarvo.cfg"
start_game "$quiet" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/quiet.raw"
wait_until "the menu with volume 0" 30 menu_drawn
xdotool key Escape
wait_for_end 10
[ ! -e "$work/quiet.raw" ] || fail "volume 0 opened an audio device"
[ ! -s "$work/game.err" ] || fail "volume 0 said something: $(cat "$work/game.err")"

# --- A driver that cannot start: the game plays on, silent, after one line.
nodevice="$work/nodevice"
make_folder "$nodevice"
start_game "$nodevice" SDL_AUDIODRIVER=no-such-driver
wait_until "the menu without a sound device" 30 menu_drawn
xdotool key Escape
wait_for_end 10
[ "$(grep -c . "$work/game.err")" -eq 1 ] && grep -q '^zarvo: no sound: .' "$work/game.err" ||
  fail "expected one line 'zarvo: no sound: REASON', got: $(cat "$work/game.err")"
echo "volume 0 opened no device; without a device: $(cat "$work/game.err")"
echo "sound through the disk driver: passed"
