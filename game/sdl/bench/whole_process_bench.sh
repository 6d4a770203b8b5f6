#!/usr/bin/env bash
# The real zarvo on a virtual 1920 x 1080 X screen, beside two bare letterboxed loops, all as whole processes:
# zarvo_bare_loop (SDL's renderer: a target texture copied with linear scaling) and zarvo_bare_surface_loop (no
# renderer: the window surface and SDL_SoftStretchLinear), the floor the game's frames are held against. For
# each: CPU per frame and CPU share (the process alone, and with the X server's CPU in the same window), the
# ratio of game to surface loop on both, peak memory, the start-up time to the first frame of the screen loop,
# and, from the preloaded present-time recorder, the time from a movement tick to the end of the present that
# shows it (p50, p99; in a match, balls driven). Runs are interleaved (bares, game, bares, game) over windows
# of equal length, and the medians are reported, as the machine is shared. Before the rows, zarvo_scale_floor
# times the scaled copy alone (a plain SSE2 bilinear, pixman, SDL_SoftStretchLinear) in the same run.
# Usage: whole_process_bench.sh BIN_DIR KESTRUM_DIR
# Environment: ROUNDS (2), WINDOW (6 seconds), FIELDS ("800x600 1024x768"), DEPTHS ("32 16"),
#              SCENES ("menu match credits"; also "overlay"), RENDERERS ("default"; also "software"),
#              GAME (BIN_DIR/zarvo: another build of the game to measure against the same loops).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../../tools/xvfb.sh
source "$(dirname "$0")/../../../tools/xvfb.sh"
# shellcheck source-path=SCRIPTDIR source=process_bench_lib.sh
source "$(dirname "$0")/process_bench_lib.sh"

bin=$(cd "$1" && pwd)
kestrum=$(cd "$2" && pwd)
game=${GAME:-$bin/zarvo}
rounds=${ROUNDS:-2}
window=${WINDOW:-6}
fields=${FIELDS:-800x600 1024x768}
depths=${DEPTHS:-32 16}
scenes=${SCENES:-menu match credits}
renderers=${RENDERERS:-default}
screen_w=1920
screen_h=1080
ticks=$(getconf CLK_TCK)
recorder="$bin/zarvo_present_recorder.so"

work=$(mktemp -d /tmp/zarvo-wholebench.XXXXXX)
run_pid=""
cleanup() {
  if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then kill "$run_pid" 2>/dev/null || true; wait "$run_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Latencies n0 .. n1 - 1 of a recorder file, in ms, one a line (the file keeps the last 8192).
latencies() {
  local file=$1 n0=$2 n1=$3
  [ "$n1" -gt "$n0" ] || return 0
  [ $((n1 - n0)) -le 8192 ] || n0=$((n1 - 8192))
  od -An -v -t u8 -j 64 -N $((8 * 8192)) "$file" | tr -s ' ' '\n' | sed '/^$/d' |
    awk -v a="$n0" -v b="$n1" '{ i = NR - 1; for (k = a; k < b; k++) if (k % 8192 == i) { printf "%.3f\n", $1 / 1e6 } }'
}
percentile() { sort -n | awk -v p="$1" '{ v[NR] = $1 } END { if (NR == 0) { print "-"; exit } i = int(p * NR + 0.999999); if (i < 1) i = 1; print v[i] }'; }

# Green of the overlay's lines (x 10, y 140 to 215 of the field) on the screen, 0..1.
overlay_green() {
  local x0 y0 x1 y1
  x0=$(sx 10); y0=$(sy 140); x1=$(sx 150); y1=$(sy 215)
  xwd -root -silent | convert xwd:- -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage -channel G -separate \
    -format '%[fx:mean]' info:
}

# Tab toggles the overlay on each movement tick it is held: tap it until the overlay shows.
overlay_on() {

  for _ in $(seq 1 20); do
    if awk -v g="$(overlay_green)" 'BEGIN { exit !(g > 0.03) }'; then return 0; fi
    xdotool keydown Tab
    sleep 0.02
    xdotool keyup Tab
    sleep 0.3
  done
  echo "the overlay could not be switched on" >&2
  return 1
}

# Measures the process run_pid over one window; sets cpu_per_frame_us, share, x_share (process and X server),
# fps, peak_mib, gl_threads (Mesa's llvmpipe rasteriser threads in the process: OpenGL drawing on the CPU) and
# lat_file (the tick latencies recorded in the window, ms).
measure_window() {
  local file=$1 c0 c1 f0 f1 t0 t1 x0 x1 n0 n1
  c0=$(cpu_ticks "$run_pid"); x0=$(cpu_ticks "$xserver"); f0=$(counter "$file" 0); n0=$(counter "$file" 5); t0=$(now_ns)
  sleep "$window"
  c1=$(cpu_ticks "$run_pid"); x1=$(cpu_ticks "$xserver"); f1=$(counter "$file" 0); n1=$(counter "$file" 5); t1=$(now_ns)
  lat_file="$work/latency.$BASHPID.$RANDOM"
  latencies "$file" "${n0:-0}" "${n1:-0}" >"$lat_file"
  x_share=$(awk -v c=$((c1 - c0 + x1 - x0)) -v hz="$ticks" -v t=$((t1 - t0)) 'BEGIN { printf "%.3f", c / hz / (t / 1e9) }')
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
  local renderer=$1 loop=$2 file="$work/bare.counter"
  rm -f "$file"
  env "$(renderer_env "$renderer")" ZARVO_PRESENT_COUNTER="$file" LD_PRELOAD="$recorder" \
    "$bin/$loop" "$field_w" "$field_h" >/dev/null &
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
    LD_PRELOAD="$recorder" "$work/game$field_w.$depth/zarvo") >"$work/game.log" 2>&1 &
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
  # Player 1 pushes right and player 2 down: the balls keep moving (and scoring) through the window.
  case $scene in match | overlay) xdotool keydown Right keydown s ;; esac
  sleep 1
  measure_window "$file"
  case $scene in match | overlay) xdotool keyup Right keyup s ;; esac
  stop_run
}

xvfb_start DISPLAY "${screen_w}x${screen_h}x24" || exit 1
export DISPLAY
# shellcheck disable=SC2154 # set by xvfb_start
xserver=${xvfb_pids[-1]}
for field in $fields; do for depth in $depths; do make_folder "$work/game${field%x*}.$depth" "$depth" "$field"; done; done
echo "X display $DISPLAY ${screen_w}x${screen_h}, $rounds rounds of ${window} s windows, game $game"
echo "scaled copy alone, CPU per frame (${screen_w}x${screen_h} screen):"
for field in $fields; do "$bin/zarvo_scale_floor" "${field%x*}" "${field#*x}" 300 | sed 's/^/  /'; done
raw="$work/raw.txt"
: >"$raw"
pick() { awk -v k="$1" -v r="$renderer" -v f="$field" -v d="$depth" -v s="$scene" -v c="$2" \
  '$1 == k && $2 == r && $3 == f && $4 == d && $5 == s { print $c }' "$raw" | median; }
ratio() { awk -v g="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? g / b : 0) }'; }
for renderer in $renderers; do
  for field in $fields; do
    use_field "$field"
    for depth in $depths; do
      for scene in $scenes; do
        lat_all="$work/latency.all"
        : >"$lat_all"
        for _ in $(seq 1 "$rounds"); do
          for loop in zarvo_bare_loop zarvo_bare_surface_loop; do
            run_bare "$renderer" "$loop"
            echo "$loop $renderer $field $depth $scene $cpu_per_frame_us $share $x_share $fps $peak_mib $gl_threads" >>"$raw"
          done
          run_game "$renderer" "$depth" "$scene"
          cat "$lat_file" >>"$lat_all"
          echo "game $renderer $field $depth $scene $cpu_per_frame_us $share $x_share $fps $peak_mib $gl_threads $startup_ms $pause_ms" >>"$raw"
        done
        printf '%-8s %-9s %2s %-8s | renderer loop %5.3f +X %5.3f | surface loop %5.3f +X %5.3f | game %7.1f us/frame %5.3f +X %5.3f cores %4.1f fps %5.1f MiB | vs surface loop %4.2f, +X %4.2f | vs renderer loop +X %4.2f | tick to screen p50 %s p99 %s ms | start-up %6.1f ms\n' \
          "$renderer" "$field" "$depth" "$scene" \
          "$(pick zarvo_bare_loop 7)" "$(pick zarvo_bare_loop 8)" "$(pick zarvo_bare_surface_loop 7)" "$(pick zarvo_bare_surface_loop 8)" \
          "$(pick game 6)" "$(pick game 7)" "$(pick game 8)" "$(pick game 9)" "$(pick game 10)" \
          "$(ratio "$(pick game 7)" "$(pick zarvo_bare_surface_loop 7)")" "$(ratio "$(pick game 8)" "$(pick zarvo_bare_surface_loop 8)")" \
          "$(ratio "$(pick game 8)" "$(pick zarvo_bare_loop 8)")" \
          "$(percentile 0.5 <"$lat_all")" "$(percentile 0.99 <"$lat_all")" "$(pick game 12)"
      done
    done
  done
done
echo "raw runs (kind renderer field depth scene us/frame cores cores+X fps peak_MiB llvmpipe_threads [start-up_ms pause_ms]):"
cat "$raw"
