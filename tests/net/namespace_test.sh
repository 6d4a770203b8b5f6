#!/usr/bin/env bash
# Two zarvo-sim processes in two network namespaces joined by a link with real delay (two VDE switches
# and a wirefilter, 75 ms each way for a 150 ms round trip) and loss of UDP packets each way (nftables),
# one session per condition. Lockstep: 5 % loss; a round trip that rises from 50 to 150 ms and falls back;
# +-30 ms of jitter; 20 % loss for 60 s; the guest frozen for 4 s; junk datagrams at the host's port from
# the guest's address and from another; the guest killed and started again. Rollback: 5 % loss, jitter, the
# guest frozen, the guest killed and started again. Each time both end in the same (confirmed) state and
# the tick rate holds. Skipped (status 77) where namespaces, taps or the tools cannot be had.
# Usage: namespace_test.sh ZARVO_SIM KESTRUM
set -uo pipefail
sim=$1
kestrum=$2

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.out "$work"/*.err; do [ -s "$f" ] && { echo "== $f" >&2; cat "$f" >&2; }; done
  exit 1
}

for tool in ip vde_switch wirefilter vde_plug dpipe nft; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (tools/setup.sh installs vde2 and nftables)"
done
[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
[ -c /dev/net/tun ] || skip "no /dev/net/tun for the switches' taps"

work=$(mktemp -d /tmp/zarvo-netns.XXXXXX)
ns1=zarvo-host-$$
ns2=zarvo-guest-$$
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for f in "$work"/*.pid; do [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null; done
  ip netns del "$ns1" 2>/dev/null
  ip netns del "$ns2" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$ns1" 2>/dev/null || skip "network namespaces cannot be made here"
ip netns add "$ns2" || skip "network namespaces cannot be made here"
n=0
for ns in "$ns1" "$ns2"; do
  n=$((n + 1))
  ip netns exec "$ns" ip link set lo up
  ip netns exec "$ns" vde_switch -t "zt$n" -s "$work/sw$n" -d -p "$work/sw$n.pid" >/dev/null 2>&1 ||
    skip "vde_switch cannot make a tap in a namespace"
  for i in $(seq 1 50); do ip netns exec "$ns" ip link show "zt$n" >/dev/null 2>&1 && break; sleep 0.1; done
  ip netns exec "$ns" ip addr add "10.213.77.$n/24" dev "zt$n"
  ip netns exec "$ns" ip link set "zt$n" up
done
dpipe vde_plug "$work/sw1" = wirefilter -d 75 -M "$work/wf.mgmt" = vde_plug "$work/sw2" >/dev/null 2>&1 &
pids+=($!)
# A second address on the guest's side, for a stranger that is not the guest.
ip netns exec "$ns2" ip addr add 10.213.77.3/24 dev zt2

# The round trip of a UDP echo between the two, before the loss is switched on.
ip netns exec "$ns2" python3 -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("10.213.77.2", 7777)); s.settimeout(20)
while True:
    data, peer = s.recvfrom(64)
    s.sendto(data, peer)
' >/dev/null 2>&1 &
pids+=($!)
rtt=$(timeout 60 ip netns exec "$ns1" python3 -c '
import socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.settimeout(1)
times = []
for i in range(40):
    t = time.monotonic()
    try:
        s.sendto(b"x", ("10.213.77.2", 7777)); s.recvfrom(64)
        times.append((time.monotonic() - t) * 1000)
    except OSError:
        time.sleep(0.2)
    if len(times) == 5: break
print("%.0f" % (sorted(times)[len(times) // 2]) if times else "")
')
[ -n "$rtt" ] || fail "the namespaces cannot reach each other"
echo "UDP round trip: $rtt ms"
awk -v r="$rtt" 'BEGIN { exit !(r >= 130 && r <= 260) }' || fail "the link's round trip is $rtt ms, not about 150"

# The wirefilter's delay each way, by its management socket: "75", or "75+30" for 45 to 105 ms.
set_delay() {
  python3 - "$work/wf.mgmt" "delay $1" <<'PY' || fail "wirefilter refused delay $1"
import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.settimeout(2)
time.sleep(0.1)
try: s.recv(4096)
except OSError: pass
s.sendall((sys.argv[2] + "\n").encode()); time.sleep(0.2)
PY
}
# PERCENT of the outgoing UDP packets are lost on each side.
set_loss() {
  for ns in "$ns1" "$ns2"; do
    ip netns exec "$ns" nft delete table inet zarvo_loss 2>/dev/null
    [ "$1" -eq 0 ] && continue
    timeout 10 ip netns exec "$ns" nft -f - <<NFT || fail "nftables refused the loss rule"
table inet zarvo_loss {
  chain out {
    type filter hook output priority 0;
    meta l4proto udp numgen random mod 100 < $1 drop
  }
}
NFT
  done
}

for side in host guest; do
  mkdir -p "$work/$side"
  cp -r "$kestrum" "$work/$side/kestrum"
done
# Both sides play MODE: lockstep or rollback.
play() {
  local value=1
  [ "$1" = lockstep ] && value=0
  for side in host guest; do printf '[Net]\nRollback = %d\n' "$value" >"$work/$side/kestrum/zarvo.cfg"; done
}

# One session of TICKS movement ticks, both sides printing their stats every 33 ticks; ACTION runs beside
# it, given the guest's pid. Leaves host.out and guest.out.
session() {
  local n=$1 action=${2:-}
  {
    printf 'net host 26015\nticks 1\nmove 450 310\npress\nkeys Left Up\n'
    for i in $(seq 1 $((n / 33))); do
      [ "$i" -eq $((n / 66)) ] && echo "keys Right"
      printf 'ticks 33\nnetstats\n'
    done
    printf 'ticks %d\nnetstate\nnetstats\nframes 200\n' $((n % 33))
  } >"$work/host.txt"
  {
    printf 'net join 10.213.77.1:26015\nkeys S D\n'
    for i in $(seq 1 $((n / 33))); do
      [ "$i" -eq $((n / 66)) ] && echo "keys W A"
      printf 'ticks 33\nnetstats\n'
    done
    printf 'ticks %d\nnetstate\nnetstats\nframes 200\n' $((n % 33 + 1))
  } >"$work/guest.txt"
  local limit=$((n / 30 + 60))
  # Every step is bounded, so that a stuck process fails the test with its output instead of hanging it.
  timeout "$limit" ip netns exec "$ns1" "$sim" "$work/host" "$work/host.txt" >"$work/host.out" 2>"$work/host.err" &
  local host=$!
  pids+=($host)
  sleep 0.5
  timeout "$limit" ip netns exec "$ns2" "$sim" "$work/guest" "$work/guest.txt" >"$work/guest.out" 2>"$work/guest.err" &
  local guest=$!
  pids+=($guest)
  [ -n "$action" ] && $action "$guest"
  wait "$guest" || fail "the guest failed"
  wait "$host" || fail "the host failed"
  ! grep -h 'session ended: \(Connection lost\|Desync\)' "$work/host.out" "$work/guest.out" || fail "the session ended early"
  # A rollback side's own object ("local": what it showed ahead) is its own.
  hs=$(grep '"tick":' "$work/host.out" | sed 's/,"local":.*/}/')
  gs=$(grep '"tick":' "$work/guest.out" | sed 's/,"local":.*/}/')
  [ -n "$hs" ] && [ "$hs" = "$gs" ] || fail "the two states differ"
  grep -q '"tmrMove":true' <<<"$hs" || fail "no match ran"
  stats=$(grep '"elapsedMs"' "$work/host.out" | tail -1)
  echo "  host: $stats"
  echo "  guest: $(grep '"elapsedMs"' "$work/guest.out" | tail -1)"
}
# The ticks per second kept over the session, from the last stats line of FILE.
rate_of() {
  python3 -c 'import json,sys; d=json.loads(sys.argv[1]); print("%.2f" % (d["moveTicks"] * 1000 / d["elapsedMs"]))' \
    "$(grep '"elapsedMs"' "$1" | tail -1)"
}
# The fastest 33 ticks and the first moment after the longest wait from which every 33 ran at 95 % of the
# pace: "FASTEST BACK_MS" for FILE, BACK_MS counted from the end of that wait.
pace_of() {
  grep '"elapsedMs"' "$1" | python3 -c '
import json, sys
s = [json.loads(l) for l in sys.stdin]
w = [(b["moveTicks"] - a["moveTicks"], b["elapsedMs"] - a["elapsedMs"], b["elapsedMs"]) for a, b in zip(s, s[1:])]
w = [x for x in w if x[0] > 0]
fastest = max(t * 1000 / ms for t, ms, _ in w)
slowest = min(range(len(w)), key=lambda i: w[i][0] * 1000 / w[i][1])
end = w[slowest][2]
back = end
for t, ms, at in w[slowest + 1:]:
    if t * 1000 / ms < 33.3 * 0.95: back = at
print("%.1f %d" % (fastest, back - end))'
}

play lockstep
set_delay 75
set_loss 5
echo "lockstep: 150 ms, 5 % loss"
session 601
rate=$(rate_of "$work/host.out")
awk -v r="$rate" 'BEGIN { exit !(r >= 31) }' || fail "the tick rate fell to $rate per second"
delay=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["delay"])' "$stats")
[ "$delay" -ge 3 ] || fail "a delay of $delay ticks is too short for a 150 ms round trip"
set_loss 0

echo "lockstep: 50 ms, rising to 150 ms and falling back"
set_delay 25
rise() {
  sleep 10
  set_delay 75
  sleep 12
  set_delay 25
}
session 1300 rise
rate=$(rate_of "$work/host.out")
awk -v r="$rate" 'BEGIN { exit !(r >= 33.3 * 0.98) }' || fail "the tick rate over the session was $rate per second"
delays=$(grep -o '"delay":[0-9]*' "$work/host.out" | cut -d: -f2 | sort -n | uniq | tr '\n' ' ')
last=$(grep -o '"delay":[0-9]*' "$work/host.out" | tail -1 | cut -d: -f2)
echo "  delays used: $delays, at the end $last; $rate ticks per second"
peak=$(echo "$delays" | awk '{ print $NF }')
[ "$peak" -ge 3 ] || fail "the delay did not follow the rise"
# Down from its peak: where it lands depends on the round trip as measured, which a busy machine lengthens.
[ "$last" -lt "$peak" ] || fail "the delay did not come down after the fall"

jitter_row() {
  echo "$1: 150 ms, +-30 ms jitter"
  set_delay 75+30
  session 1000
  rate=$(rate_of "$work/host.out")
  awk -v r="$rate" 'BEGIN { exit !(r >= 33.3 * 0.98) }' || fail "jitter cost more than 2 % of the ticks: $rate per second"
  set_delay 75
}
jitter_row lockstep

echo "lockstep: 150 ms, 20 % loss for 60 s"
set_loss 20
session 2000
set_loss 0

# The guest's own process, below its timeout.
freeze() {
  sleep 6
  local sim_pid
  sim_pid=$(pgrep -P "$1")
  kill -STOP "$sim_pid"
  sleep 4
  kill -CONT "$sim_pid"
}
freeze_row() {
  echo "$1: 50 ms, the guest frozen for 4 s"
  set_delay 25
  session 700 freeze
  for side in host guest; do
    read -r fastest back <<<"$(pace_of "$work/$side.out")"
    echo "  $side: fastest $fastest ticks per second, full pace again $back ms after the wait"
    awk -v f="$fastest" 'BEGIN { exit !(f <= 33.3 * 1.25) }' || fail "the $side ran $fastest ticks per second"
    [ "$back" -le 5000 ] || fail "the $side took $back ms to get back to the full pace"
  done
}
freeze_row lockstep

echo "lockstep: 50 ms, junk at the host's port"
# Longer than ENet takes, cut short and random: 1000 a second for 6 s, then as fast as one socket goes
# (at most 50 000 a second) for 3 s, from the guest's address and from another; bounded in count and time.
flood() {
  for from in 10.213.77.2 10.213.77.3; do
    timeout 20 ip netns exec "$ns2" python3 - "$from" <<'PY' &
import os, socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind((sys.argv[1], 0))
sizes = [4200, 3, 700, 60]
def burst(rate, seconds, cap):
    sent, start = 0, time.monotonic()
    while sent < cap and time.monotonic() - start < seconds:
        due = int((time.monotonic() - start) * rate)
        while sent < min(due, cap):
            try: s.sendto(os.urandom(sizes[sent % 4]), ("10.213.77.1", 26015))
            except OSError: pass
            sent += 1
        time.sleep(0.001)
    return sent
time.sleep(3)
print(burst(1000, 6, 6000), burst(50000, 3, 150000), file=sys.stderr)
PY
    pids+=($!)
  done
}
session 600 flood
rate=$(rate_of "$work/host.out")
awk -v r="$rate" 'BEGIN { exit !(r >= 33.3 * 0.98) }' || fail "the junk cost ticks: $rate per second"
rejoin_row() {
echo "$1: 50 ms, the guest killed and started again"
set_delay 25
# The guest's process is killed 6 s in; its program is started again (same folder, same host and port) once
# the host has waited for it 5 s. The match must go on from the host's state without a desync (the hashes of
# both are compared every 30 ticks) to the host's end, with the same score on both, and the host's clock
# stood still meanwhile.
printf 'net host 26015\nticks 1\nmove 450 310\npress\nkeys Left Up\nticks 900\nnetstate\nnetstats\nframes 100\n' \
  >"$work/host.txt"
printf 'net join 10.213.77.1:26015\nkeys S D\nticks 100000\n' >"$work/guest.txt"
timeout 120 ip netns exec "$ns1" "$sim" "$work/host" "$work/host.txt" >"$work/host.out" 2>"$work/host.err" &
host=$!
pids+=($host)
sleep 0.5
timeout 60 ip netns exec "$ns2" "$sim" "$work/guest" "$work/guest.txt" >"$work/first.out" 2>"$work/first.err" &
first=$!
pids+=($first)
sleep 6
kill -KILL "$(pgrep -P "$first")"
wait "$first" 2>/dev/null
sleep 7
timeout 90 ip netns exec "$ns2" "$sim" "$work/guest" "$work/guest.txt" >"$work/guest.out" 2>"$work/guest.err" &
again=$!
pids+=($again)
wait "$host" || fail "the host failed"
wait "$again"
grep -q '"net":"connected"' "$work/guest.out" || fail "the restarted guest was not taken back"
! grep -h 'session ended: \(Connection lost\|Desync\)' "$work/host.out" "$work/guest.out" || fail "the session ended early"
grep -q 'session ended: The other player left' "$work/guest.out" || fail "the restarted guest did not play to the end"
grep -q '"tick":901' "$work/host.out" || fail "the match did not go on"
# The last match's score, as each side printed it at the end.
hscore=$(grep -o 'session ended: You left, score [0-9:]*' "$work/host.out" | grep -o '[0-9]*:[0-9]*$')
gscore=$(grep -o 'session ended: The other player left, score [0-9:]*' "$work/guest.out" | grep -o '[0-9]*:[0-9]*$')
[ -n "$hscore" ] && [ "$hscore" = "$gscore" ] || fail "the two sides ended with different scores: $hscore, $gscore"
elapsed=$(grep -o '"elapsedMs":[0-9]*' "$work/host.out" | tail -1 | cut -d: -f2)
echo "  host: $(grep '"elapsedMs"' "$work/host.out" | tail -1)"
[ "$elapsed" -ge $((900 * 30 + 5000)) ] || fail "the match did not stand still while the guest was away"
}
rejoin_row lockstep

# Rollback: the confirmed states agree, each side ran ahead of the other's keys and corrected itself.
play rollback
set_delay 75
set_loss 5
echo "rollback: 150 ms, 5 % loss"
session 601
rate=$(rate_of "$work/host.out")
awk -v r="$rate" 'BEGIN { exit !(r >= 33.3 * 0.98) }' || fail "the tick rate fell to $rate per second"
grep -q '"rollbacks":[1-9]' "$work/host.out" || fail "the host never corrected a guess: not a rollback session"
set_loss 0
jitter_row rollback
freeze_row rollback
rejoin_row rollback
echo "same state over every condition, in both modes: passed"
