#!/usr/bin/env bash
# Runs the installed programs from an unpacked package as the current user, with a fresh HOME, under Xvfb:
# the settings tool shows the shipped default and its first save creates ~/.config/zarvo/config.cfg from
# it; the game then shows its menu at the field size of that file; nothing is written into the package.
# Usage: check_installed.sh ROOT   (ROOT holds usr/games and usr/share/games/zarvo)
set -euo pipefail
# Beside this script both in the tree and where tools/package.sh copies it.
# shellcheck source-path=SCRIPTDIR source=xvfb.sh
source "$(dirname "$0")/xvfb.sh"

root=$(cd "${1:?usage: check_installed.sh ROOT}" && pwd)
games=$root/usr/games
shipped=$root/usr/share/games/zarvo/kestrum/config.cfg
screen_w=1280
screen_h=1024

work=$(mktemp -d /tmp/zarvo-installed.XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

export HOME=$work/home
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME QT_QPA_PLATFORM
export LC_ALL=C.UTF-8
snapshot() { find "$root" -printf '%P %y %s %m %T@\n' | LC_ALL=C sort; }
snapshot >"$work/before"

xvfb_start DISPLAY "${screen_w}x${screen_h}x24" || fail "no X display could be started"
export DISPLAY

find_window() {
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) || true
  [ -n "$id" ] || fail "no window titled '$1' appeared; log: $(cat "$work/program.log")"
  echo "$id"
}
keys() { xdotool key --clearmodifiers --delay 30 "$@"; }

echo "== zarvo-config: the shipped default, then a first save into the user's home"
(cd / && exec "$games/zarvo-config") >"$work/program.log" 2>&1 &
pid=$!
window=$(find_window "Настройки") || exit 1
timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus the dialog"
sleep 1
if xdotool search --onlyvisible --name "^Не беспокойтесь!\$" >/dev/null; then
  fail "the shipped default was taken for an unknown resolution"
fi
[ -e "$HOME/.config/zarvo" ] && fail "loading created the settings folder"
# From the save button, Tab five times reaches the resolution; Up picks 800x600 over the shipped 1024x768.
keys Tab Tab Tab Tab Tab Up
xdotool mousemove --window "$window" 156 228 click 1
user_file=$HOME/.config/zarvo/config.cfg
sed -e 's/^dispX = 1024\r$/dispX = 800\r/' -e 's/^dispY = 768\r$/dispY = 600\r/' "$shipped" >"$work/expected"
grep -q $'^dispX = 800\r$' "$work/expected" || fail "the shipped default does not name 1024 x 768"
for _ in $(seq 100); do
  [ -f "$user_file" ] && cmp -s "$user_file" "$work/expected" && break
  sleep 0.1
done
if ! cmp -s "$user_file" "$work/expected"; then
  echo "expected:"; od -c "$work/expected" | head -30
  echo "found:"; od -c "$user_file" 2>/dev/null | head -30
  fail "the first save did not make the shipped default with the edited keys"
fi
grep -q $'^dispCols = ' "$user_file" && grep -q $'^cursor = ' "$user_file" || fail "dispCols or cursor were lost"
[ "$(stat -c %a "$HOME/.config/zarvo")" = 700 ] || fail "settings folder mode $(stat -c %a "$HOME/.config/zarvo")"
[ "$(stat -c %a "$user_file")" = 600 ] || fail "settings file mode $(stat -c %a "$user_file")"
[ -z "$(find "$HOME/.config/zarvo" -name '.*')" ] || fail "a temporary file was left behind"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""
echo "saved $user_file (folder 700, file 600), dispCols and cursor carried over"

echo "== zarvo: the menu at the user's 800 x 600, not the shipped 1024 x 768, with its sound"
# SDL's disk driver stands in for a sound card: the installed sound effects must be found.
(cd / && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" "$games/zarvo") >"$work/program.log" 2>&1 &
pid=$!
shot() { xwd -root -silent | convert xwd:- "png:$1"; }
mean() { convert "$1" -crop "$2" +repage -format '%[fx:mean]' info:; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# The field is letterboxed at the largest scale that fits the screen; button k of the menu lies at
# (w/2 - 70, h/2 - 80 + 40 (k - 1)), 140 x 32 field pixels.
button_geometry() {
  awk -v sw=$screen_w -v sh=$screen_h -v fw="$1" -v fh="$2" -v k="$3" 'BEGIN {
    s = sw / fw; if (sh / fh < s) s = sh / fh
    ox = (sw - fw * s) / 2; oy = (sh - fh * s) / 2
    x = ox + (fw / 2 - 70) * s; y = oy + (fh / 2 - 80 + 40 * (k - 1)) * s
    printf "%dx%d+%d+%d", 140 * s - 4, 32 * s - 4, x + 2, y + 2 }'
}
menu_drawn() { shot "$work/menu.png"; above "$(mean "$work/menu.png" "$(button_geometry 800 600 1)")" 0.15; }
end=$((SECONDS + 30))
until menu_drawn; do
  kill -0 "$pid" 2>/dev/null || fail "zarvo ended early: $(cat "$work/program.log")"
  [ $SECONDS -lt $end ] || fail "no menu at the 800 x 600 places; log: $(cat "$work/program.log")"
  sleep 0.3
done
sleep 1
shot "$work/menu.png"
for k in 1 5; do
  above "$(mean "$work/menu.png" "$(button_geometry 800 600 $k)")" 0.15 || fail "button $k is not at its 800 x 600 place"
done
# The wider buttons of 800 x 600 reach left of where the 1024 x 768 layout begins its buttons: that strip
# is lit only when the game took its size from the user's file.
left800=$(button_geometry 800 600 1 | awk -F'[x+]' '{print $3}')
left1024=$(button_geometry 1024 768 1 | awk -F'[x+]' '{print $3}')
top800=$(button_geometry 800 600 1 | awk -F'[x+]' '{print $4}')
[ $((left1024 - left800)) -gt 8 ] || fail "the two layouts cannot be told apart on this screen"
above "$(mean "$work/menu.png" "$((left1024 - left800 - 4))x30+$left800+$top800")" 0.15 ||
  fail "the menu is drawn at the shipped 1024 x 768, not the user's 800 x 600"
xdotool key Escape
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
status=0
wait "$pid" 2>/dev/null || status=$?
pid=""
[ "$status" -eq 0 ] || fail "zarvo ended with status $status: $(cat "$work/program.log")"
! grep -q 'no sound' "$work/program.log" || fail "the installed game has no sound: $(cat "$work/program.log")"
[ -s "$work/sound.raw" ] || fail "the installed game opened no sound device"
echo "menu shown at the user's field size, sound opened; Escape ended the game"

snapshot >"$work/after"
diff "$work/before" "$work/after" >"$work/changes" || fail "the unpacked package changed: $(cat "$work/changes")"
echo "nothing was written into the unpacked package"
echo "PASS"
