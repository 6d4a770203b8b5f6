#!/usr/bin/env bash
# CPU per frame of the real zarvo in a network session against a local match, as whole processes: a host
# (`zarvo --host`) and a guest (`zarvo --join`) on two virtual 1920 x 1080 X screens over loopback, both in a
# match with keys held and changing on both sides (the host's arrows and the guest's WASD, each between two
# directions, every 0.5 s and 0.7 s, so that the other side's keys change at times it cannot predict), and, in
# the same rounds, a local match on the host's screen with both patterns on its one keyboard. Frames are counted
# by the preloaded present recorder over windows of equal length; each process's CPU (user + system, with its
# X server's in the +X figures) comes from /proc. A round trip other than 0 puts a relay between the two that
# holds every datagram for half of it each way (a user-space process; its own CPU is in no figure). Each
# round's sessions are held against that round's local match, and the medians over the rounds are printed.
# Usage: net_process_bench.sh BIN_DIR KESTRUM_DIR
# Environment: ROUNDS (4), WINDOW (10 seconds), FIELD (800x600), DEPTH (32), MODES ("rollback lockstep"),
#              RTTS ("0 100", ms; 0 is plain loopback), GAME (BIN_DIR/zarvo).
set -euo pipefail
here=$(dirname "$0")
# shellcheck source-path=SCRIPTDIR source=../../../tools/xvfb.sh
source "$here/../../../tools/xvfb.sh"
# shellcheck source-path=SCRIPTDIR source=process_bench_lib.sh
source "$here/process_bench_lib.sh"
# shellcheck source-path=SCRIPTDIR source=../../../tests/sdl/screen_checks.sh
source "$here/../../../tests/sdl/screen_checks.sh"

bin=$(cd "$1" && pwd)
kestrum=$(cd "$2" && pwd)
game=${GAME:-$bin/zarvo}
rounds=${ROUNDS:-4}
window=${WINDOW:-10}
field=${FIELD:-800x600}
depth=${DEPTH:-32}
modes=${MODES:-rollback lockstep}
rtts=${RTTS:-0 100}
screen_w=1920
screen_h=1080
ticks=$(getconf CLK_TCK)
recorder="$bin/zarvo_present_recorder.so"

work=$(mktemp -d /tmp/zarvo-netprocbench.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "net_process_bench: $*" >&2
  for f in "$work"/*.log; do [ -e "$f" ] && { echo "== $f" >&2; tail -20 "$f" >&2 || true; }; done
  exit 1
}
forget() {
  local p kept=()
  for p in "${pids[@]}"; do [ "$p" = "$1" ] || kept+=("$p"); done
  pids=("${kept[@]}")
}
stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  forget "$1"
}

# Green of the score at (30, 30) of the field: only a match shows it.
playing_on() {
  DISPLAY=$1 shot "$work/shot.png"
  above "$(mean "$work/shot.png" "$(($(sx 70) - $(sx 30)))x$(($(sy 80) - $(sy 30)))+$(sx 30)+$(sy 30)" G)" 0.05
}
# The menu's first button, bright on the dark menu.
menu_on() {
  DISPLAY=$1 shot "$work/shot.png"
  above "$(mean "$work/shot.png" "$(($(sx $((menu_x + 140))) - $(sx "$menu_x")))x$(($(sy 32) - $(sy 0)))+$(sx "$menu_x")+$(sy $((field_h / 2 - 80)))")" 0.15
}
wait_until() {
  local what=$1 seconds=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $end ] || fail "timed out waiting for $what"
    sleep 0.2
  done
}

# Starts a game: DISPLAY NAME ARGS...; sets started_pid. Its recorder file is NAME.counter, its output NAME.log.
start_game() {
  local display=$1 name=$2
  shift 2
  rm -f "$work/$name.counter"
  (cd / && DISPLAY=$display ZARVO_PRESENT_COUNTER="$work/$name.counter" LD_PRELOAD="$recorder" \
    exec "$work/$name/zarvo" "$@") >"$work/$name.log" 2>&1 &
  started_pid=$!
  pids+=("$started_pid")
}
first_frame() {
  local name=$1 pid=$2 first
  first=$(counter "$work/$name.counter" 1 || true)
  kill -0 "$pid" 2>/dev/null || fail "$name ended early"
  [ -n "$first" ] && [ "$first" != 0 ]
}

# Holds KEYS_A for PERIOD seconds, then KEYS_B, and so on until it is ended: DISPLAY PERIOD KEYS_A KEYS_B.
# Sets driver_pid.
drive() {
  local display=$1 period=$2 a=$3 b=$4
  (
    # shellcheck disable=SC2086 # each is a list of keys
    trap 'DISPLAY=$display xdotool keyup $a keyup $b; exit 0' TERM
    # shellcheck disable=SC2086
    DISPLAY=$display xdotool keydown $a
    while :; do
      sleep "$period"
      # shellcheck disable=SC2086
      DISPLAY=$display xdotool keyup $a keydown $b
      sleep "$period"
      # shellcheck disable=SC2086
      DISPLAY=$display xdotool keyup $b keydown $a
    done
  ) &
  driver_pid=$!
  pids+=("$driver_pid")
}
host_keys=("0.5" "Right Down" "Left Up")
guest_keys=("0.7" "a w" "d s")

# Relays datagrams to the host's PORT, each held HALF ms; prints its own port first.
relay() {
  python3 -u -c '
import heapq, select, socket, sys, time
half = float(sys.argv[2]) / 1000
front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
front.bind(("127.0.0.1", 0))
back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
back.bind(("127.0.0.1", 0))
back.connect(("127.0.0.1", int(sys.argv[1])))
print(front.getsockname()[1])
guest, queue, n = None, [], 0
while True:
    wait = max(0.0, queue[0][0] - time.monotonic()) if queue else None
    ready, _, _ = select.select([front, back], [], [], wait)
    for s in ready:
        try:
            if s is front:
                data, guest = front.recvfrom(65536)
                heapq.heappush(queue, (time.monotonic() + half, n, data, None))
            else:
                heapq.heappush(queue, (time.monotonic() + half, n, back.recv(65536), guest))
        except OSError:
            continue
        n += 1
    while queue and queue[0][0] <= time.monotonic():
        _, _, data, to = heapq.heappop(queue)
        try:
            back.send(data) if to is None else front.sendto(data, to)
        except OSError:
            pass
' "$1" "$2"
}

# One process's figures over the window: PID FILE XSERVER; prints "cpu_ns frames x_ns cpu_ticks". The ns of
# the scheduler resolve the 5 % of a core the game takes; the ticks of /proc/PID/stat are kept as a check.
snap() { echo "$(cpu_ns "$1") $(counter "$2" 0) $(cpu_ns "$3") $(cpu_ticks "$1")"; }
# From two snaps and the window's ns: us/frame, cores, cores with the X server, fps, and us/frame by the ticks.
figures() {
  awk -v a="$1" -v b="$2" -v t="$3" -v hz="$ticks" 'BEGIN {
    split(a, p, " "); split(b, q, " "); c = (q[1] - p[1]) / 1e9; f = q[2] - p[2]; x = (q[3] - p[3]) / 1e9; w = t / 1e9
    k = (q[4] - p[4]) / hz
    printf "%.1f %.3f %.3f %.1f %.1f\n", (f > 0 ? c / f * 1e6 : 0), c / w, (c + x) / w, f / w, (f > 0 ? k / f * 1e6 : 0) }'
}
mib() { awk -v k="$(peak_kib "$1")" 'BEGIN { printf "%.1f", k / 1024 }'; }

raw="$work/raw.txt"
: >"$raw"

run_local() {
  local pid a b t0 t1 d1 d2
  start_game "$host_display" local
  pid=$started_pid
  wait_until "the local game's first frame" 30 first_frame local "$pid"
  wait_until "the local menu" 20 menu_on "$host_display"
  DISPLAY=$host_display click_button 1
  wait_until "the local match" 10 playing_on "$host_display"
  drive "$host_display" "${host_keys[@]}"
  d1=$driver_pid
  drive "$host_display" "${guest_keys[@]}"
  d2=$driver_pid
  sleep 1
  a=$(snap "$pid" "$work/local.counter" "$host_x"); t0=$(now_ns)
  sleep "$window"
  b=$(snap "$pid" "$work/local.counter" "$host_x"); t1=$(now_ns)
  echo "local - - host $(figures "$a" "$b" $((t1 - t0))) $(mib "$pid")" >>"$raw"
  stop "$d1"
  stop "$d2"
  playing_on "$host_display" || fail "the local match ended within the window"
  stop "$pid"
}

run_session() {
  local mode=$1 rtt=$2 host guest relay_pid="" port join ha hb ga gb t0 t1 d1 d2 rb
  rb=$([ "$mode" = rollback ] && echo 1 || echo 0)
  for side in host guest; do printf '[Net]\r\nRollback = %s\r\n' "$rb" >"$work/$side/kestrum/zarvo.cfg"; done
  port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  start_game "$host_display" host --host "$port"
  host=$started_pid
  join=$port
  if [ "$rtt" != 0 ]; then
    relay "$port" $((rtt / 2)) >"$work/relay.port" 2>"$work/relay.log" &
    relay_pid=$!
    pids+=("$relay_pid")
    wait_until "the relay" 10 grep -q . "$work/relay.port"
    join=$(head -1 "$work/relay.port")
  fi
  sleep 0.5
  start_game "$guest_display" guest --join "127.0.0.1:$join"
  guest=$started_pid
  wait_until "the host's first frame" 40 first_frame host "$host"
  wait_until "the guest's first frame" 40 first_frame guest "$guest"
  wait_until "the host's menu" 40 menu_on "$host_display"
  wait_until "the guest's menu" 40 menu_on "$guest_display"
  DISPLAY=$host_display click_button 1
  wait_until "the match on the host" 10 playing_on "$host_display"
  wait_until "the match on the guest" 10 playing_on "$guest_display"
  drive "$host_display" "${host_keys[@]}"
  d1=$driver_pid
  drive "$guest_display" "${guest_keys[@]}"
  d2=$driver_pid
  sleep 1
  ha=$(snap "$host" "$work/host.counter" "$host_x"); ga=$(snap "$guest" "$work/guest.counter" "$guest_x"); t0=$(now_ns)
  sleep "$window"
  hb=$(snap "$host" "$work/host.counter" "$host_x"); gb=$(snap "$guest" "$work/guest.counter" "$guest_x"); t1=$(now_ns)
  echo "session $mode $rtt host $(figures "$ha" "$hb" $((t1 - t0))) $(mib "$host")" >>"$raw"
  echo "session $mode $rtt guest $(figures "$ga" "$gb" $((t1 - t0))) $(mib "$guest")" >>"$raw"
  stop "$d1"
  stop "$d2"
  if grep -h '^session ended' "$work/host.log" "$work/guest.log"; then fail "the $mode session ended within the window"; fi
  if ! playing_on "$host_display" || ! playing_on "$guest_display"; then fail "the $mode match ended within the window"; fi
  stop "$guest"
  stop "$host"
  [ -z "$relay_pid" ] || stop "$relay_pid"
}

host_display=""
guest_display=""
xvfb_start host_display "${screen_w}x${screen_h}x24" || exit 1
# shellcheck disable=SC2154 # set by xvfb_start
host_x=${xvfb_pids[-1]}
xvfb_start guest_display "${screen_w}x${screen_h}x24" || exit 1
guest_x=${xvfb_pids[-1]}
use_field "$field"
for name in local host guest; do make_folder "$work/$name" "$depth" "$field"; done
echo "X displays $host_display and $guest_display ${screen_w}x${screen_h}, field $field at $depth bits, $rounds rounds" \
  "of ${window} s windows, game $game"
# The local match runs first in odd rounds and last in even ones, so that neither side of a ratio always
# comes first after the machine has been idle.
for r in $(seq 1 "$rounds"); do
  [ $((r % 2)) = 0 ] || run_local
  for rtt in $rtts; do for mode in $modes; do run_session "$mode" "$rtt"; done; done
  [ $((r % 2)) = 1 ] || run_local
  echo "round $r done" >&2
done

# Column C of the rows KIND MODE RTT SIDE, the median.
pick() { awk -v k="$1" -v m="$2" -v t="$3" -v s="$4" -v c="$5" '$1 == k && $2 == m && $3 == t && $4 == s { print $c }' "$raw" | median; }
# The median over the rounds of each round's session figure over that round's local one: MODE RTT SIDE COLUMN.
ratio() {
  awk -v m="$1" -v t="$2" -v s="$3" -v c="$4" '
    $1 == "local" { l[++nl] = $c }
    $1 == "session" && $2 == m && $3 == t && $4 == s { v[++nv] = $c }
    END { for (i = 1; i <= nv; i++) printf "%.3f\n", (l[i] > 0 ? v[i] / l[i] : 0) }' "$raw" | median
}
printf '%-9s %-6s %-5s | %9s %6s %6s %6s %8s | %-14s %-14s\n' run rtt side us/frame cores "+X" fps peakMiB \
  "vs local" "vs local +X"
printf '%-9s %-6s %-5s | %9s %6s %6s %6s %8s |\n' local - host "$(pick local - - host 5)" "$(pick local - - host 6)" \
  "$(pick local - - host 7)" "$(pick local - - host 8)" "$(pick local - - host 10)"
for rtt in $rtts; do
  for mode in $modes; do
    for side in host guest; do
      printf '%-9s %-6s %-5s | %9s %6s %6s %6s %8s | %-14s %-14s\n' "$mode" "${rtt}ms" "$side" \
        "$(pick session "$mode" "$rtt" "$side" 5)" "$(pick session "$mode" "$rtt" "$side" 6)" \
        "$(pick session "$mode" "$rtt" "$side" 7)" "$(pick session "$mode" "$rtt" "$side" 8)" \
        "$(pick session "$mode" "$rtt" "$side" 10)" "$(ratio "$mode" "$rtt" "$side" 5)" "$(ratio "$mode" "$rtt" "$side" 7)"
    done
  done
done
echo "raw runs (kind mode rtt_ms side us/frame cores cores+X fps us/frame_by_ticks peak_MiB):"
cat "$raw"
