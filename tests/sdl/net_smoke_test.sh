#!/usr/bin/env bash
# Two real games in one network session on two virtual X screens: `zarvo --host` and `zarvo --join`,
# driven by xdotool through a match; both end with the same score, the match's, on their final line.
# Usage: net_smoke_test.sh ZARVO KESTRUM
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../tools/xvfb.sh
source "$(dirname "$0")/../../tools/xvfb.sh"

zarvo_exe=$1
kestrum=$2
field_w=800
field_h=600

work=$(mktemp -d /tmp/zarvo-net-smoke.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.log; do [ -e "$f" ] && { echo "== $f" >&2; cat "$f" >&2 || true; }; done
  exit 1
}

make_folder() {
  mkdir -p "$1"
  cp "$zarvo_exe" "$1/zarvo"
  cp -r "$kestrum" "$1/kestrum"
  printf '[Screen]\r\ndispX = %s\r\ndispY = %s\r\ndispCols = 32\r\n\r\n[Game]\r\nBouncing = 1\r\nTimeLimit = 5\r\nFragLimit = %s\r\nSpeedLimit = 20\r\n\r\n[Main]\r\ncursor = FALSE\r\n' \
    "$field_w" "$field_h" "$2" >"$1/kestrum/config.cfg"
}

# shellcheck source-path=SCRIPTDIR source=screen_checks.sh
source "$(dirname "$0")/screen_checks.sh"
button1="140x32+$((field_w / 2 - 70))+$((field_h / 2 - 80))"
menu_on() { DISPLAY=$1 shot "$work/menu.png" && above "$(mean "$work/menu.png" "$button1")" 0.15; }
# The green score at (30, 30) shows only in a match.
playing_on() { DISPLAY=$1 shot "$work/match.png" && above "$(mean "$work/match.png" "40x50+30+30")" 0.05; }
wait_until() {
  local what=$1 seconds=$2; shift 2
  local end=$((SECONDS + seconds))
  while [ $SECONDS -lt $end ]; do
    if "$@"; then return 0; fi
    sleep 0.2
  done
  fail "timed out waiting for $what"
}
gone() { ! kill -0 "$1" 2>/dev/null; }

# Virtual screens the size of the field, so that field and screen pixels are the same.
xvfb_start host_display "${field_w}x${field_h}x24" || fail "no X display for the host"
xvfb_start guest_display "${field_w}x${field_h}x24" || fail "no X display for the guest"
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

make_folder "$work/host" 10
# The guest's own file asks for another point limit: the host's holds.
make_folder "$work/guest" 3
(cd / && DISPLAY=$host_display exec "$work/host/zarvo" --host "$port") >"$work/host.log" 2>&1 &
host_pid=$!
pids+=($host_pid)
sleep 0.5
(cd / && DISPLAY=$guest_display exec "$work/guest/zarvo" --join "127.0.0.1:$port") >"$work/guest.log" 2>&1 &
guest_pid=$!
pids+=($guest_pid)

wait_until "the host's menu" 40 menu_on "$host_display"
wait_until "the guest's menu" 40 menu_on "$guest_display"

# The guest's Play does nothing; the host's starts the match on both.
DISPLAY=$guest_display xdotool mousemove $((field_w / 2)) $((field_h / 2 - 64))
sleep 0.3
DISPLAY=$guest_display xdotool click 1
sleep 1
playing_on "$guest_display" && fail "the guest's Play started a match"
DISPLAY=$host_display xdotool mousemove $((field_w / 2)) $((field_h / 2 - 64))
sleep 0.3
DISPLAY=$host_display xdotool click 1
wait_until "the match on the host" 10 playing_on "$host_display"
wait_until "the match on the guest" 10 playing_on "$guest_display"

# Each steers its own ball (green on the host, blue on the guest) into the walls, with either key set.
DISPLAY=$host_display xdotool keydown Left keydown Up
DISPLAY=$guest_display xdotool keydown d keydown s
sleep 3
DISPLAY=$host_display xdotool keyup Left keyup Up
DISPLAY=$guest_display xdotool keyup d keyup s
DISPLAY=$guest_display xdotool keydown Right
sleep 1.5
DISPLAY=$guest_display xdotool keyup Right

# The guest's Escape closes the match on both; then the host quits from its menu.
DISPLAY=$guest_display xdotool keydown Escape
sleep 0.3
DISPLAY=$guest_display xdotool keyup Escape
wait_until "the host's menu after the match" 10 menu_on "$host_display"
wait_until "the guest's menu after the match" 10 menu_on "$guest_display"
DISPLAY=$host_display xdotool key Escape

wait_until "the host to end" 15 gone "$host_pid"
wait "$host_pid" || fail "the host ended with status $?"
host_line=$(grep '^session ended:' "$work/host.log" | tail -1)
guest_line=""
for i in $(seq 1 50); do
  guest_line=$(grep '^session ended:' "$work/guest.log" | tail -1 || true)
  [ -n "$guest_line" ] && break
  sleep 0.1
done
echo "host:  $host_line"
echo "guest: $guest_line"
# Both keep the score of the match just played, not the menu's 0:0 after it.
score=${host_line##*, score }
[ "$score" != "0:0" ] || fail "the host's final line lost the match's score: $host_line"
[ "$guest_line" = "session ended: The other player left, score $score" ] || fail "guest's final line: $guest_line"
[ "$host_line" = "session ended: You left, score $score" ] || fail "host's final line: $host_line"
# The guest is a local game again and quits from its menu.
DISPLAY=$guest_display xdotool key Escape
wait_until "the guest to end" 15 gone "$guest_pid"
echo "network session on two screens: passed"

# A taken port ends the host before any window; nobody at the port leaves the guest with its line and Exit.
status=0
DISPLAY=$host_display "$work/host/zarvo" --host "$port" >"$work/taken.log" 2>&1 &
taker=$!
pids+=($taker)
sleep 1
DISPLAY=$host_display "$work/host/zarvo" --host "$port" >"$work/taken2.log" 2>&1 || status=$?
kill "$taker" 2>/dev/null || true
[ "$status" -eq 1 ] || fail "a taken port ended with status $status"
grep -q "^zarvo: cannot listen on UDP port $port: " "$work/taken2.log" || fail "no line for the taken port"
(cd / && DISPLAY=$guest_display exec "$work/guest/zarvo" --join "127.0.0.1:$port") >"$work/alone.log" 2>&1 &
alone=$!
pids+=($alone)
start=$SECONDS
wait_until "the guest to give up" 20 grep -q "^zarvo: Cannot reach 127.0.0.1:$port" "$work/alone.log"
[ $((SECONDS - start)) -ge 9 ] || fail "the guest gave up before 10 s"
DISPLAY=$guest_display xdotool key Escape
status=0
wait "$alone" || status=$?
[ "$status" -eq 1 ] || fail "the guest that reached nobody ended with status $status"
echo "taken port and nobody to reach: passed"
