#!/usr/bin/env bash
# Two zarvo-sim processes in two network namespaces joined by a link with real delay (two VDE switches
# and a wirefilter of 75 ms each way, for a 150 ms round trip) and 5 % loss of UDP packets each way
# (nftables): both end in the same state and the tick rate holds. Skipped (status 77) where namespaces,
# taps or the tools cannot be had.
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
dpipe vde_plug "$work/sw1" = wirefilter -d 75 = vde_plug "$work/sw2" >/dev/null 2>&1 &
pids+=($!)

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

for ns in "$ns1" "$ns2"; do
  # 5 % of the outgoing UDP packets are lost.
  timeout 10 ip netns exec "$ns" nft -f - <<NFT || fail "nftables refused the loss rule"
table inet zarvo_loss {
  chain out {
    type filter hook output priority 0;
    meta l4proto udp numgen random mod 100 < 5 drop
  }
}
NFT
done

for side in host guest; do
  mkdir -p "$work/$side"
  cp -r "$kestrum" "$work/$side/kestrum"
done
cat >"$work/host.txt" <<'SCRIPT'
net host 26015
ticks 1
move 450 310
press
keys Left Up
ticks 300
keys Right
ticks 300
netstate
netstats
frames 200
SCRIPT
cat >"$work/guest.txt" <<'SCRIPT'
net join 10.213.77.1:26015
keys S D
ticks 250
keys W A
ticks 351
netstate
netstats
frames 200
SCRIPT
echo "loss rules in place; the session starts"
# Every step is bounded, so that a stuck process fails the test with its output instead of hanging it.
timeout 100 ip netns exec "$ns1" "$sim" "$work/host" "$work/host.txt" >"$work/host.out" 2>"$work/host.err" &
host=$!
pids+=($host)
sleep 0.5
timeout 90 ip netns exec "$ns2" "$sim" "$work/guest" "$work/guest.txt" >"$work/guest.out" 2>"$work/guest.err" ||
  fail "the guest failed"
wait "$host" || fail "the host failed"

hs=$(grep '"tick":' "$work/host.out")
gs=$(grep '"tick":' "$work/guest.out")
[ -n "$hs" ] && [ "$hs" = "$gs" ] || fail "the two states differ"
grep -q '"tmrMove":true' <<<"$hs" || fail "no match ran"
stats=$(grep '"elapsedMs"' "$work/host.out")
echo "host: $stats"
echo "guest: $(grep '"elapsedMs"' "$work/guest.out")"
rate=$(python3 -c 'import json,sys; d=json.loads(sys.argv[1]); print("%.1f" % (d["moveTicks"] * 1000 / d["elapsedMs"]), d["delay"])' "$stats")
echo "ticks per second, delay: $rate"
awk -v r="${rate% *}" 'BEGIN { exit !(r >= 31) }' || fail "the tick rate fell to ${rate% *} per second"
[ "${rate#* }" -ge 3 ] || fail "a delay of ${rate#* } ticks is too short for a 150 ms round trip"
echo "same state after 601 ticks over a 150 ms, 5 % loss link: passed"
