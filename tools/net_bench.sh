#!/usr/bin/env bash
# A network session of two zarvo-sim processes over loopback through the simulated link, one row per mode
# (rollback, the default, and lockstep through `[Net] Rollback = 0` in each copy's zarvo.cfg) and condition:
# 0, 50, 150 and 300 ms round trip with 0 % and 5 % loss; a round trip that rises from 50 to 150 ms and falls
# back; 20 % loss at 150 ms for a minute; the guest frozen for 4 s; junk datagrams at the host's port, 1000 a
# second. Each side changes its keys every 28 or 38 frames (about 15 and 20 ticks). Each row: the delay in
# use at the end (lockstep's D, rollback's input delay L) and how often it changed, the movement ticks per
# second kept over the session (the timeline's own rate is 33.3), the waits for the other's keys and the
# longest, and the payload bytes per second each way; rollback rows add the corrections a second
# (host/guest), the ticks run again per correction (p50/max) and how far a correction moved the other ball on
# screen (p50/p99 pixels), from the host's `netstats`. A measurement, not a test. A zarvo-sim that cannot
# change its link during a session (older builds) shows "n/a" for the rising round trip; older builds also
# count the elapsed time from their timeline's start, which their catching up moved back, and have no
# rollback figures ("-").
# Usage: [MODES="rollback lockstep"] tools/net_bench.sh [ZARVO_SIM] [TICKS]
set -euo pipefail
cd "$(dirname "$0")/.."
sim=${1:-build/bin/zarvo-sim}
ticks=${2:-600}
work=$(mktemp -d /tmp/zarvo-net-bench.XXXXXX)
helpers=()
trap 'for p in "${helpers[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
mkdir -p "$work/host" "$work/guest"
cp -r kestrum "$work/host/"
cp -r kestrum "$work/guest/"
# Button 1 of the shipped 1024 x 768 field.
play="move 450 310
press"

# A field of a JSON line, a dotted path for nested objects; "-" where it is missing or null.
field() {
  python3 -c '
import json, sys
d = json.loads(sys.argv[1])
for k in sys.argv[2].split("."):
    d = d.get(k) if isinstance(d, dict) else None
print("-" if d is None else d)' "$1" "$2"
}

# Junk at the host's port until killed: longer than ENet takes, cut short and random, 1000 a second.
flood() {
  python3 - "$1" <<'PY'
import os, socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
port = int(sys.argv[1])
sizes = [4200, 3, 700]
end = time.monotonic() + 300
i = 0
while time.monotonic() < end:
    for _ in range(10):
        s.sendto(os.urandom(sizes[i % 3]), ("127.0.0.1", port))
        i += 1
    time.sleep(0.01)
PY
}

# Keys that change every STEP frames (16 ms), for about N ticks in all: the KEYS patterns in turn ("-" none),
# so that a rollback session has the other's changes to predict and correct, as in play. Frames, not `ticks`:
# in rollback each `ticks` holds the shown ticks at its end until the confirmed ones have caught up.
presses() {
  local step=$2 left=$(($3 * 30 / 16)) i=0
  IFS='|' read -r -a sets <<<"$1"
  while [ "$left" -gt 0 ]; do
    local k=${sets[$((i % ${#sets[@]}))]} now=$step
    [ "$k" = - ] && k=""
    [ "$left" -lt "$now" ] && now=$left
    printf 'keys %s\nframes %d\n' "$k" "$now"
    left=$((left - now))
    i=$((i + 1))
  done
}

# Each copy plays the mode of its own zarvo.cfg.
use_mode() {
  for side in host guest; do
    if [ "$1" = lockstep ]; then
      printf '[Net]\nRollback = 0\n' >"$work/$side/kestrum/zarvo.cfg"
    else
      rm -f "$work/$side/kestrum/zarvo.cfg"
    fi
  done
}

# NAME HALF_RTT LOSS TICKS [rise|freeze|flood]
row() {
  local name="$mode, $1" half=$2 loss=$3 n=$4 kind=${5:-}
  local hostTicks guestTicks
  hostTicks=$(presses "Right Down|Left|Up|Right Up|-" 28 "$n")
  # The guest goes on a little longer, so that the host's session lasts to its netstats.
  guestTicks=$(presses "A W|D|S|D S|-" 38 $((n + 10)))
  if [ "$kind" = rise ]; then
    local third=$((n / 3))
    hostTicks="ticks $third
netlink 75 $loss
ticks $third
netlink $half $loss
ticks $((n - 2 * third))"
    guestTicks="ticks $third
netlink 75 $loss
ticks $third
netlink $half $loss
ticks $((n - 2 * third + 1))"
  fi
  cat >"$work/host.txt" <<SCRIPT
net host 0
netlink $half $loss
ticks 1
$play
keys Left Up
$hostTicks
netstats
frames 120
SCRIPT
  "$sim" "$work/host" "$work/host.txt" >"$work/host.out" 2>"$work/host.err" &
  local host=$!
  local port=""
  for i in $(seq 1 100); do
    port=$(grep -o '"port":[0-9]*' "$work/host.out" 2>/dev/null | cut -d: -f2 || true)
    [ -n "$port" ] && break
    sleep 0.05
  done
  cat >"$work/guest.txt" <<SCRIPT
net join 127.0.0.1:$port
netlink $half $loss
keys D S
$guestTicks
netstats
frames 120
SCRIPT
  local flooder=""
  [ "$kind" = flood ] && { flood "$port" & flooder=$!; helpers+=("$flooder"); }
  "$sim" "$work/guest" "$work/guest.txt" >"$work/guest.out" 2>"$work/guest.err" &
  local guest=$!
  if [ "$kind" = freeze ]; then
    sleep 6
    kill -STOP "$guest"
    sleep 4
    kill -CONT "$guest"
  fi
  local status=0
  wait "$guest" || status=$?
  wait "$host" || status=$?
  [ -n "$flooder" ] && kill "$flooder" 2>/dev/null || true
  local h g
  h=$(grep '"elapsedMs"' "$work/host.out" || true)
  g=$(grep '"elapsedMs"' "$work/guest.out" || true)
  if [ -z "$h" ] || [ -z "$g" ]; then
    printf '%-33s %s\n' "$name" "n/a ($(grep -h -m1 -o 'netlink: [^"]*\|session ended: [^,]*' "$work"/*.out "$work"/*.err | head -1))"
    return
  fi
  # An older zarvo-sim reads every netlink before the first frame as the link's set-up: its rise never comes.
  if [ "$kind" = rise ] && [ "$(field "$h" delayChanges)" = "-" ]; then
    printf '%-33s %s\n' "$name" "n/a (this zarvo-sim cannot change its link during a session)"
    return
  fi
  local rate hb gb rb="-" rerun="-" shift="-"
  rate=$(awk -v t="$(field "$h" moveTicks)" -v e="$(field "$h" elapsedMs)" 'BEGIN { printf "%.1f", t * 1000 / e }')
  hb=$(awk -v b="$(field "$h" bytesSent)" -v e="$(field "$h" elapsedMs)" 'BEGIN { printf "%.0f", b * 1000 / e }')
  gb=$(awk -v b="$(field "$g" bytesSent)" -v e="$(field "$g" elapsedMs)" 'BEGIN { printf "%.0f", b * 1000 / e }')
  if [ "$(field "$h" rollback.corrections)" != "-" ]; then
    rb=$(awk -v h="$(field "$h" rollback.corrections)" -v he="$(field "$h" elapsedMs)" \
      -v g="$(field "$g" rollback.corrections)" -v ge="$(field "$g" elapsedMs)" \
      'BEGIN { printf "%.2f/%.2f", h * 1000 / he, g * 1000 / ge }')
    rerun="$(field "$h" rollback.rerunP50)/$(field "$h" rollback.rerunMax)"
    shift=$(awk -v a="$(field "$h" rollback.shiftP50Px)" -v b="$(field "$h" rollback.shiftP99Px)" \
      'BEGIN { printf "%.1f/%.1f", a, b }')
  fi
  printf '%-33s %-3s %-7s %-8s %-9s %-11s %-9s %-9s %-11s %-8s %-9s\n' "$name" "$(field "$h" delay)" \
    "$(field "$h" delayChanges)" "$rate" "$(field "$h" stalls)/$(field "$g" stalls)" \
    "$(field "$h" longestStallMs)/$(field "$g" longestStallMs)" "$hb" "$gb" "$rb" "$rerun" "$shift"
}

printf '%-33s %-3s %-7s %-8s %-9s %-11s %-9s %-9s %-11s %-8s %-9s\n' condition D/L changes ticks/s stalls longest_ms \
  host_B/s guest_B/s corr/s rerun shift_px
for mode in ${MODES:-rollback lockstep}; do
  use_mode "$mode"
  for rtt in 0 50 150 300; do
    for loss in 0 5; do
      row "${rtt} ms, ${loss}% loss" $((rtt / 2)) "$loss" "$ticks"
    done
  done
  row "50-150-50 ms" 25 0 900 rise
  row "150 ms, 20% loss, 60 s" 75 20 2000
  row "50 ms, 4 s freeze" 25 0 "$ticks" freeze
  row "50 ms, junk 1000/s" 25 0 "$ticks" flood
done
