#!/usr/bin/env bash
# A network session of two zarvo-sim processes over loopback through the simulated link, at 0, 50 and
# 150 ms round trip with 0 % and 5 % loss: the chosen delay D, the movement ticks per second kept (the
# timeline's own rate is 33.3), the waits for the other's keys and the longest, and the payload bytes per
# second each way. A measurement, not a test.
# Usage: tools/net_bench.sh [ZARVO_SIM] [TICKS]
set -euo pipefail
cd "$(dirname "$0")/.."
sim=${1:-build/bin/zarvo-sim}
ticks=${2:-600}
work=$(mktemp -d /tmp/zarvo-net-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/host" "$work/guest"
cp -r kestrum "$work/host/"
cp -r kestrum "$work/guest/"
# Button 1 of the shipped 1024 x 768 field.
play="move 450 310
press"

field() { python3 -c 'import json,sys; d=json.loads(sys.argv[1]); print(d[sys.argv[2]])' "$1" "$2"; }

printf '%-8s %-6s %-3s %-10s %-7s %-14s %-14s %-14s\n' RTT_ms loss D ticks/s stalls longest_ms host_B/s guest_B/s
for rtt in 0 50 150; do
  for loss in 0 5; do
    half=$((rtt / 2))
    cat >"$work/host.txt" <<SCRIPT
net host 0
netlink $half $loss
ticks 1
$play
keys Left Up
ticks $((ticks / 2))
keys Right Down
ticks $((ticks / 2))
netstats
frames 120
SCRIPT
    "$sim" "$work/host" "$work/host.txt" >"$work/host.out" 2>"$work/host.err" &
    host=$!
    port=""
    for i in $(seq 1 100); do
      port=$(grep -o '"port":[0-9]*' "$work/host.out" 2>/dev/null | cut -d: -f2 || true)
      [ -n "$port" ] && break
      sleep 0.05
    done
    cat >"$work/guest.txt" <<SCRIPT
net join 127.0.0.1:$port
netlink $half $loss
keys D S
ticks $((ticks / 2))
keys A W
ticks $((ticks / 2 + 1))
netstats
frames 120
SCRIPT
    "$sim" "$work/guest" "$work/guest.txt" >"$work/guest.out" 2>"$work/guest.err"
    wait "$host"
    h=$(grep '"elapsedMs"' "$work/host.out")
    g=$(grep '"elapsedMs"' "$work/guest.out")
    rate=$(awk -v t="$(field "$h" moveTicks)" -v e="$(field "$h" elapsedMs)" 'BEGIN { printf "%.1f", t * 1000 / e }')
    hb=$(awk -v b="$(field "$h" bytesSent)" -v e="$(field "$h" elapsedMs)" 'BEGIN { printf "%.0f", b * 1000 / e }')
    gb=$(awk -v b="$(field "$g" bytesSent)" -v e="$(field "$g" elapsedMs)" 'BEGIN { printf "%.0f", b * 1000 / e }')
    stalls="$(field "$h" stalls)/$(field "$g" stalls)"
    longest="$(field "$h" longestStallMs)/$(field "$g" longestStallMs)"
    printf '%-8s %-6s %-3s %-10s %-7s %-14s %-14s %-14s\n' "$rtt" "$loss%" "$(field "$h" delay)" "$rate" "$stalls" "$longest" "$hb" "$gb"
  done
done
