# shellcheck shell=bash disable=SC2154 # game, kestrum, screen_w and screen_h are the sourcing script's
# The helpers of the benchmarks that run the real game as whole processes on a virtual screen: sourced, not run.
# They read `game` (the zarvo to copy), `kestrum` (its data), `screen_w` and `screen_h`.
#   make_folder DIR DEPTH WxH   a program folder with the game, its data and a match that lasts the window
#   now_ns                      wall-clock time in ns
#   counter FILE N              slot N of a present recorder's file
#   cpu_ticks PID               user + system CPU of a process, in clock ticks
#   cpu_ns PID                  the time its threads have run, in ns (threads that ended are not in it)
#   peak_kib PID                its peak resident memory
#   use_field WxH               sets field_w, field_h and the letterbox (scale, box_x, box_y) on the screen
#   sx X, sy Y                  field pixels to screen pixels
#   click_button N              clicks the menu's N-th button
#   median                      the median of numbers one a line

make_folder() {
  local folder=$1 depth=$2 field=$3
  mkdir -p "$folder"
  cp "$game" "$folder/zarvo"
  cp -r "$kestrum" "$folder/kestrum"
  # No frag limit and a long time limit: a match lasts the whole window.
  printf '[Screen]\r\ndispX = %s\r\ndispY = %s\r\ndispCols = %s\r\n\r\n[Game]\r\nBouncing = 1\r\nTimeLimit = 60\r\nFragLimit = 0\r\nSpeedLimit = 20\r\n\r\n[Main]\r\ncursor = TRUE\r\n' \
    "${field%x*}" "${field#*x}" "$depth" >"$folder/kestrum/config.cfg"
}

now_ns() { date +%s%N; }
counter() { od -An -t u8 -j $((8 * $2)) -N 8 "$1" 2>/dev/null | tr -d ' '; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

# Field pixels to screen pixels, as the letterbox places the field.
use_field() {
  field_w=${1%x*}
  field_h=${1#*x}
  scale=$(awk -v sw="$screen_w" -v sh="$screen_h" -v fw="$field_w" -v fh="$field_h" \
    'BEGIN { s = sw / fw; if (sh / fh < s) s = sh / fh; print s }')
  box_x=$(awk -v s="$scale" -v sw="$screen_w" -v fw="$field_w" 'BEGIN { printf "%d", (sw - int(fw * s + 0.5)) / 2 }')
  box_y=$(awk -v s="$scale" -v sh="$screen_h" -v fh="$field_h" 'BEGIN { printf "%d", (sh - int(fh * s + 0.5)) / 2 }')
  menu_x=$((field_w / 2 - 70))
}
sx() { awk -v s="$scale" -v o="$box_x" -v v="$1" 'BEGIN { printf "%d", o + v * s }'; }
sy() { awk -v s="$scale" -v o="$box_y" -v v="$1" 'BEGIN { printf "%d", o + v * s }'; }
click_button() {
  xdotool mousemove "$(sx $((menu_x + 70)))" "$(sy $((field_h / 2 - 80 + 40 * ($1 - 1) + 16)))" click 1
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
