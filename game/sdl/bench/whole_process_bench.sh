#!/usr/bin/env bash
# The real zarvo on a virtual 1920 x 1080 X screen with an 800 x 600 field, beside zarvo_bare_loop (the floor
# a letterboxed frame cannot go below), both as whole processes: CPU per frame, CPU share, the ratio, peak
# memory, and the start-up time to the first frame of the screen loop. Runs are interleaved (bare, game,
# bare, game) over windows of equal length, and the medians are reported, as the machine is shared.
# Usage: whole_process_bench.sh BIN_DIR KESTRUM_DIR
# Environment: ROUNDS (2), WINDOW (6 seconds), DEPTHS ("32 16"), SCENES ("menu credits match overlay"),
#              RENDERERS ("default software").
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../../tools/xvfb.sh
source "$(dirname "$0")/../../../tools/xvfb.sh"

bin=$(cd "$1" && pwd)
kestrum=$(cd "$2" && pwd)
rounds=${ROUNDS:-2}
window=${WINDOW:-6}
depths=${DEPTHS:-32 16}
scenes=${SCENES:-menu credits match overlay}
renderers=${RENDERERS:-default software}
screen_w=1920
screen_h=1080
field_w=800
field_h=600
ticks=$(getconf CLK_TCK)

work=$(mktemp -d /tmp/zarvo-wholebench.XXXXXX)
run_pid=""
cleanup() {
  if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then kill "$run_pid" 2>/dev/null || true; wait "$run_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

make_folder() {
  local folder=$1 depth=$2
  mkdir -p "$folder"
  cp "$bin/zarvo" "$folder/zarvo"
  cp -r "$kestrum" "$folder/kestrum"
  # No frag limit and a long time limit: a match lasts the whole window.
  printf '[Screen]\r\ndispX = %s\r\ndispY = %s\r\ndispCols = %s\r\n\r\n[Game]\r\nBouncing = 1\r\nTimeLimit = 60\r\nFragLimit = 0\r\nSpeedLimit = 20\r\n\r\n[Main]\r\ncursor = TRUE\r\n' \
    "$field_w" "$field_h" "$depth" >"$folder/kestrum/config.cfg"
}

now_ns() { date +%s%N; }
counter() { od -An -t u8 -j $((8 * $2)) -N 8 "$1" 2>/dev/null | tr -d ' '; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

# Field pixels to screen pixels, as the letterbox places the field.
scale=$(awk -v sw=$screen_w -v sh=$screen_h -v fw=$field_w -v fh=$field_h \
  'BEGIN { s = sw / fw; if (sh / fh < s) s = sh / fh; print s }')
box_x=$(awk -v s="$scale" -v sw=$screen_w -v fw=$field_w 'BEGIN { printf "%d", (sw - int(fw * s + 0.5)) / 2 }')
box_y=$(awk -v s="$scale" -v sh=$screen_h -v fh=$field_h 'BEGIN { printf "%d", (sh - int(fh * s + 0.5)) / 2 }')
sx() { awk -v s="$scale" -v o="$box_x" -v v="$1" 'BEGIN { printf "%d", o + v * s }'; }
sy() { awk -v s="$scale" -v o="$box_y" -v v="$1" 'BEGIN { printf "%d", o + v * s }'; }
menu_x=$((field_w / 2 - 70))
click_button() {
  xdotool mousemove "$(sx $((menu_x + 70)))" "$(sy $((field_h / 2 - 80 + 40 * ($1 - 1) + 16)))" click 1
}

# Green of the overlay's lines (x 10, y 140 to 215 of the field) on the screen, 0..1.
overlay_green() {
  local x0 y0 x1 y1
  x0=$(sx 10); y0=$(sy 140); x1=$(sx 150); y1=$(sy 215)
  xwd -root -silent | convert xwd:- -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage -channel G -separate \
    -format '%[fx:mean]' info:
}

# Tab toggles the overlay on each movement tick it is held: tap it until the overlay shows.
overlay_on() {
  local tries
  for tries in $(seq 1 20); do
    if awk -v g="$(overlay_green)" 'BEGIN { exit !(g > 0.03) }'; then return 0; fi
    xdotool keydown Tab
    sleep 0.02
    xdotool keyup Tab
    sleep 0.3
  done
  echo "the overlay could not be switched on" >&2
  return 1
}

# Measures the process run_pid over one window; sets cpu_per_frame_us, share, fps, peak_mib, and gl_threads
# (Mesa's llvmpipe rasteriser threads in the process: OpenGL drawing on the CPU).
measure_window() {
  local file=$1 c0 c1 f0 f1 t0 t1
  c0=$(cpu_ticks "$run_pid"); f0=$(counter "$file" 0); t0=$(now_ns)
  sleep "$window"
  c1=$(cpu_ticks "$run_pid"); f1=$(counter "$file" 0); t1=$(now_ns)
  peak_mib=$(awk -v k="$(peak_kib "$run_pid")" 'BEGIN { printf "%.1f", k / 1024 }')
  gl_threads=$(cat /proc/"$run_pid"/task/*/comm 2>/dev/null | grep -c '^llvmpipe' || true)
  read -r cpu_per_frame_us share fps < <(awk -v c=$((c1 - c0)) -v hz="$ticks" -v f=$((f1 - f0)) -v t=$((t1 - t0)) \
    'BEGIN { s = c / hz; w = t / 1e9; printf "%.1f %.3f %.1f\n", (f > 0 ? s / f * 1e6 : 0), s / w, f / w }')
}

stop_run() {
  kill "$run_pid" 2>/dev/null || true
  wait "$run_pid" 2>/dev/null || true
  run_pid=""
}

# The environment entry that picks the renderer; the default sets a harmless variable so `env` gets one entry.
renderer_env() { if [ "$1" = software ]; then echo "SDL_RENDER_DRIVER=software"; else echo "ZARVO_BENCH=1"; fi; }

run_bare() {
  local renderer=$1 file="$work/bare.counter"
  rm -f "$file"
  env "$(renderer_env "$renderer")" ZARVO_PRESENT_COUNTER="$file" LD_PRELOAD="$bin/zarvo_present_counter.so" \
    "$bin/zarvo_bare_loop" "$field_w" "$field_h" >/dev/null &
  run_pid=$!
  sleep 1.5
  measure_window "$file"
  stop_run
}

run_game() {
  local renderer=$1 depth=$2 scene=$3 file="$work/game.counter" t0 first end
  rm -f "$file"
  t0=$(now_ns)
  (cd / && exec env "$(renderer_env "$renderer")" ZARVO_PRESENT_COUNTER="$file" \
    LD_PRELOAD="$bin/zarvo_present_counter.so" "$work/game$depth/zarvo") >"$work/game.log" 2>&1 &
  run_pid=$!
  end=$((SECONDS + 30))
  while :; do
    first=$(counter "$file" 1 || true)
    [ -n "$first" ] && [ "$first" != 0 ] && break
    kill -0 "$run_pid" 2>/dev/null || { echo "zarvo ended early: $(cat "$work/game.log")" >&2; exit 1; }
    [ $SECONDS -lt $end ] || { echo "zarvo showed no frame" >&2; exit 1; }
    sleep 0.05
  done
  startup_ms=$(awk -v a="$t0" -v b="$first" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
  pause_ms=$(awk -v a="$(counter "$file" 4)" -v b="$(counter "$file" 3)" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
  sleep 0.5
  # The pointer on an empty part of the field, so the menu draws it.
  xdotool mousemove "$(sx 100)" "$(sy 500)"
  case $scene in
    menu) ;;
    credits) click_button 4 ;;
    match) click_button 1 ;;
    overlay) click_button 1; sleep 0.3; overlay_on ;;
  esac
  sleep 1
  measure_window "$file"
  stop_run
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

xvfb_start DISPLAY "${screen_w}x${screen_h}x24" || exit 1
export DISPLAY
for depth in $depths; do make_folder "$work/game$depth" "$depth"; done
echo "X display $DISPLAY ${screen_w}x${screen_h}, field ${field_w}x${field_h}, $rounds rounds of ${window} s windows"
raw="$work/raw.txt"
: >"$raw"
for renderer in $renderers; do
  for depth in $depths; do
    for scene in $scenes; do
      for round in $(seq 1 "$rounds"); do
        run_bare "$renderer"
        echo "bare $renderer $depth $scene $cpu_per_frame_us $share $fps $peak_mib $gl_threads" >>"$raw"
        run_game "$renderer" "$depth" "$scene"
        echo "game $renderer $depth $scene $cpu_per_frame_us $share $fps $peak_mib $gl_threads $startup_ms $pause_ms" >>"$raw"
      done
      pick() { awk -v k="$1" -v r="$renderer" -v d="$depth" -v s="$scene" -v c="$2" \
        '$1 == k && $2 == r && $3 == d && $4 == s { print $c }' "$raw" | median; }
      printf '%-8s %2s %-8s bare %7.1f us/frame %5.3f cores %4.1f fps %6.1f MiB | game %7.1f us/frame %5.3f cores %4.1f fps %6.1f MiB | cpu ratio %5.2f, memory ratio %4.2f | start-up %6.1f ms, pause %5.1f ms | llvmpipe threads bare %s game %s\n' \
        "$renderer" "$depth" "$scene" "$(pick bare 5)" "$(pick bare 6)" "$(pick bare 7)" "$(pick bare 8)" \
        "$(pick game 5)" "$(pick game 6)" "$(pick game 7)" "$(pick game 8)" \
        "$(awk -v g="$(pick game 6)" -v b="$(pick bare 6)" 'BEGIN { print (b > 0 ? g / b : 0) }')" \
        "$(awk -v g="$(pick game 8)" -v b="$(pick bare 8)" 'BEGIN { print (b > 0 ? g / b : 0) }')" \
        "$(pick game 10)" "$(pick game 11)" "$(pick bare 9)" "$(pick game 9)"
    done
  done
done
echo "raw runs (kind renderer depth scene us/frame cores fps peak_MiB llvmpipe_threads [start-up_ms pause_ms]):"
cat "$raw"
