#!/usr/bin/env bash
# A match played in the real zarvo on a virtual X screen is kept in kestrum/replays/ and shown again with
# --replay, checked on screenshots: the field and the balls move, Space pauses ("Paused", a still picture),
# a held Escape leaves to the menu with the recorded result and does not then quit the game; damaged files
# are refused with one line and status 1 before any window.
# Last, an installed copy (no kestrum/ beside it) keeps its replays in $XDG_STATE_HOME/zarvo/replays/, or in
# ~/.local/state/zarvo/replays/ without XDG_STATE_HOME, and only the newest [Replays] Keep of them.
# Usage: replay_xvfb_test.sh ZARVO KESTRUM OUTDIR INSTALLED_DATA_DIR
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
installed_data=$4

work=$(mktemp -d /tmp/zarvo-replay.XXXXXX)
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

# The 800 x 600 field fills the 800 x 600 screen: field pixels are screen pixels.
game="$work/game"
mkdir -p "$game"
cp "$zarvo_exe" "$game/zarvo"
cp -r "$kestrum" "$game/kestrum"
rm -rf "$game/kestrum/replays"
printf '[Screen]\r\ndispX = 800\r\ndispY = 600\r\ndispCols = 32\r\n\r\n[Game]\r\nBouncing = 1\r\nTimeLimit = 5\r\nFragLimit = 10\r\nSpeedLimit = 20\r\n\r\n[Main]\r\ncursor = FALSE\r\n' \
  >"$game/kestrum/config.cfg"
# The installed layout: the program alone in its folder, the data where the build says, the same settings as
# the shipped default.
installed="$work/prefix/games"
mkdir -p "$installed" "$(dirname "$installed/$installed_data")"
cp "$zarvo_exe" "$installed/zarvo"
cp -r "$game/kestrum" "$installed/$installed_data"

start_game() {
  (cd / && exec "$game/zarvo" "$@") >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
}

# The installed copy, started with the given environment changes.
start_installed() {
  (cd / && exec env "$@" "$installed/zarvo") >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
}

# Pixels that differ between two screenshots within an area; through files, which ImageMagick's policy allows.
changed() {
  local out
  convert "$1" -crop "$3" +repage "$work/a.png"
  convert "$2" -crop "$3" +repage "$work/b.png"
  out=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)
  [[ "$out" =~ ^[0-9]+$ ]] || fail "compare said: $out"
  echo "$out"
}



playfield=800x520+0+80
result_line=320x50+230+460
paused_line=200x40+300+455
menu_drawn() { shot "$work/menu.png"; above "$(mean "$work/menu.png" 140x32+330+220)" 0.15; }
in_match() { shot "$work/match.png"; above "$(mean "$work/match.png" 40x50+30+30 G)" 0.05; }

# Refusals come before the display is even looked for: without DISPLAY they are still the replay's own line.
refused() {
  local file=$1 reason=$2 status=0
  (cd / && env -u DISPLAY "$game/zarvo" --replay "$file") >"$work/refused.out" 2>"$work/refused.err" || status=$?
  [ "$status" -eq 1 ] || fail "--replay $file ended with status $status, not 1"
  [ "$(cat "$work/refused.err")" = "zarvo: replay $file: $reason" ] ||
    fail "--replay $file said: $(cat "$work/refused.err")"
  [ ! -s "$work/refused.out" ] || fail "--replay $file wrote to standard output"
}

xvfb_start DISPLAY 800x600x24 || fail "no X display could be started"
export DISPLAY
export SDL_AUDIODRIVER=dummy

# --- A match: player 1 runs into the left wall, so player 2 leads, and moves left again; Escape closes it.
start_game
wait_until "the menu" 30 menu_drawn
xdotool mousemove 400 236 click 1
wait_until "the match after Play" 10 in_match
# The pointer goes where the menu does not draw it, so that both menus below are alike.
xdotool mousemove 785 590
sleep 0.3
xdotool keydown Left
sleep 1.3
xdotool keyup Left
sleep 1.2
xdotool keydown Left
sleep 0.6
xdotool keyup Left
sleep 1
xdotool keydown Escape
sleep 0.25
xdotool keyup Escape
wait_until "the menu after the match" 10 menu_drawn
sleep 0.5
recorded_menu="$outdir/replay-recorded-menu.png"
shot "$recorded_menu"
above "$(mean "$recorded_menu" "$result_line" B)" 0.01 || fail "no result line after the match"
xdotool key Escape
wait_for_end 10
[ ! -s "$work/game.err" ] || fail "zarvo wrote to standard error: $(cat "$work/game.err")"

mapfile -t kept < <(find "$game/kestrum/replays" -type f)
[ "${#kept[@]}" -eq 1 ] || fail "expected one replay in kestrum/replays, found: ${kept[*]:-none}"
replay=${kept[0]}
[[ "$(basename "$replay")" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.zrp$ ]] ||
  fail "unexpected replay name $(basename "$replay")"
echo "kept $(basename "$replay"), $(stat -c %s "$replay") bytes"

# --- Damaged copies are refused.
size=$(stat -c %s "$replay")
cp "$replay" "$work/flipped.zrp"
printf '\xff' | dd of="$work/flipped.zrp" bs=1 seek=$((size / 2)) conv=notrunc status=none
head -c $((size - 3)) "$replay" >"$work/short.zrp"
printf 'not a replay at all' >"$work/text.zrp"
refused "$work/text.zrp" "not a Zarvo replay"
refused "$work/short.zrp" "truncated"
refused "$work/missing.zrp" "no such file"
status=0
(cd / && env -u DISPLAY "$game/zarvo" --replay "$work/flipped.zrp") 2>"$work/refused.err" >/dev/null || status=$?
if [ "$status" -ne 1 ] || [ "$(wc -l <"$work/refused.err")" -ne 1 ] ||
  ! grep -q "^zarvo: replay $work/flipped.zrp: damaged" "$work/refused.err"; then
  fail "a flipped byte was not refused as damaged (status $status): $(cat "$work/refused.err")"
fi
echo "damaged replays refused: $(cat "$work/refused.err")"

# --- The replay in the window.
start_game --replay "$replay"
wait_until "the replayed match" 15 in_match
xdotool mousemove 785 590
sleep 0.3
shot "$work/replay1.png"
sleep 0.5
shot "$work/replay2.png"
cp "$work/replay2.png" "$outdir/replay-playing.png"
above "$(mean "$work/replay1.png" 40x50+740+30 B)" 0.05 || fail "no score of player 2 in the replay"
above "$(mean "$work/replay1.png" "$playfield")" 0.001 || fail "nothing drawn on the replayed field"
moved=$(changed "$work/replay1.png" "$work/replay2.png" "$playfield")
above "$moved" 200 || fail "the replayed balls did not move ($moved pixels changed)"
echo "replay: $moved pixels of the field changed in 0.5 s"

# Space pauses: "Paused" under the field's middle, and nothing on the field moves between two shots.
# The playback reads the keyboard once a frame, so a press is held longer than one.
tap_space() { xdotool keydown space; sleep 0.1; xdotool keyup space; }
tap_space
sleep 0.3
shot "$work/paused1.png"
sleep 0.8
shot "$work/paused2.png"
cp "$work/paused2.png" "$outdir/replay-paused.png"
alive
above "$(mean "$work/paused1.png" "$paused_line")" 0.02 || fail "no \"Paused\" line while paused"
still=$(changed "$work/paused1.png" "$work/paused2.png" "$playfield")
[ "$still" -eq 0 ] || fail "the paused picture moved ($still pixels changed)"
# The balls are put back after the point once the replay goes on.
tap_space
sleep 1.2
shot "$work/resumed.png"
resumed=$(changed "$work/paused2.png" "$work/resumed.png" "$playfield")
above "$resumed" 200 || fail "the replay did not go on after Space ($resumed pixels changed)"
echo "Space: paused (still picture), then went on ($resumed pixels changed)"

# Escape held well past the keyboard's repeat delay: the menu with the recorded result, and the game stays.
xdotool keydown Escape
sleep 1.5
xdotool keyup Escape
sleep 0.5
alive
wait_until "the menu after the replay" 5 menu_drawn
replay_menu="$outdir/replay-menu.png"
shot "$replay_menu"
differs=$(changed "$recorded_menu" "$replay_menu" "$result_line")
[ "$differs" -eq 0 ] || fail "the menu after the replay names another result ($differs pixels differ)"
xdotool key Escape
wait_for_end 10
[ ! -s "$work/game.err" ] || fail "the replay wrote to standard error: $(cat "$work/game.err")"
echo "Escape: the menu with the recorded result; screenshots in $outdir"

# --- Installed: two matches with Keep = 2 in a folder that already holds three older replays and a file of
# someone else's; the older replays go, the other file stays, nothing is kept beside the data.
# Usage: keeps_newest STATE_HOME CONFIG_HOME ENV_CHANGES...
keeps_newest() {
  local state=$1 config=$2; shift 2
  local folder="$state/zarvo/replays"
  mkdir -p "$folder" "$config/zarvo"
  printf '[Replays]\nKeep = 2\n' >"$config/zarvo/zarvo.cfg"
  for old in 2020-01-01_00-00-00.zrp 2020-01-01_00-00-00_02.zrp 2021-06-30_23-59-59.zrp; do cp "$replay" "$folder/$old"; done
  echo mine >"$folder/notes.txt"
  start_installed "$@"
  wait_until "the installed menu" 30 menu_drawn
  for _ in 1 2; do
    xdotool mousemove 400 236 click 1
    wait_until "an installed match" 10 in_match
    xdotool keydown Escape
    sleep 0.25
    xdotool keyup Escape
    wait_until "the installed menu after a match" 10 menu_drawn
  done
  sleep 0.2
  xdotool key Escape
  wait_for_end 10
  [ ! -s "$work/game.err" ] || fail "the installed copy wrote to standard error: $(cat "$work/game.err")"
  local left
  left=$(cd "$folder" && find . -type f -printf '%f\n' | sort | tr '\n' ' ')
  [[ "$left" =~ ^20[0-9-]{8}_[0-9-]{8}(_02)?\.zrp\ 20[0-9-]{8}_[0-9-]{8}(_02)?\.zrp\ notes\.txt\ $ ]] ||
    fail "$folder holds: $left"
  [[ "$left" != *2020-01-01* && "$left" != *2021-06-30* ]] || fail "older replays stayed in $folder: $left"
  [ ! -e "$installed/$installed_data/replays" ] || fail "the installed copy kept a replay beside its data"
  echo "installed: $folder holds $left"
}
home="$work/home"
mkdir -p "$home"
keeps_newest "$work/xdg-state" "$work/xdg-config" HOME="$home" XDG_STATE_HOME="$work/xdg-state" XDG_CONFIG_HOME="$work/xdg-config"
keeps_newest "$home/.local/state" "$home/.config" -u XDG_STATE_HOME -u XDG_CONFIG_HOME HOME="$home"
