#!/usr/bin/env bash
# CPU per frame of a zarvo-sim in a network session against a zarvo-sim playing a local match, in the same
# round: two processes over loopback through the simulated link (150 ms round trip, 5 % loss), both players
# changing their keys every 10 frames so that a rollback session has corrections to make, and beside them
# local matches with the same keys on the shared keyboard. Whole-process CPU (user + system, from the kernel's
# accounting of each child) of a long and a short run of each: the difference over the difference in frames
# is the CPU of a frame, without the start-up, the handshake and the ending, which are shown apart (the short
# run less its frames). A session's frames follow real time (16 ms); a local match in the driver runs its
# frames at once, and so cheaply that its long run has 20 times the session's frames to be measurable. A
# measurement, not a test; the machine may be busy, so each round's ratio is taken in that round, and the
# median over the rounds is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
sim=${1:-build/bin/zarvo-sim}
frames=${2:-1500}
rounds=${3:-3}
short=60
work=$(mktemp -d /tmp/zarvo-net-cpu.XXXXXX)
trap 'rm -rf "$work"' EXIT
for side in host guest local; do
  mkdir -p "$work/$side"
  cp -r kestrum "$work/$side/"
done

# Runs a program with its output in OUT and prints its CPU seconds (user + system): "cpu OUT -- ARGS...".
cpu() {
  python3 - "$@" <<'PY'
import os, sys
out = sys.argv[1]
args = sys.argv[3:]
with open(out, "w") as f, open(out + ".err", "w") as e:
    pid = os.fork()
    if pid == 0:
        os.dup2(f.fileno(), 1)
        os.dup2(e.fileno(), 2)
        os.execv(args[0], args)
    _, _, usage = os.wait4(pid, 0)
print("%.6f %.6f" % (usage.ru_utime + usage.ru_stime, usage.ru_stime))
PY
}

# Keys every 10 frames, N frames in all: the KEYS patterns in turn ("-" none).
presses() {
  local left=$2 i=0
  IFS='|' read -r -a sets <<<"$1"
  while [ "$left" -gt 0 ]; do
    local k=${sets[$((i % ${#sets[@]}))]} now=10
    [ "$k" = - ] && k=""
    [ "$left" -lt "$now" ] && now=$left
    printf 'keys %s\nframes %d\n' "$k" "$now"
    left=$((left - now))
    i=$((i + 1))
  done
}
hostKeys="Right Down|Left|Up|Right Up|-"
guestKeys="A W|D|S|-|D S"
localKeys="Right Down A W|Left D|Up S|Right Up|D S"
# Button 1 of the shipped 1024 x 768 field.
play="move 450 310
press"

# MODE FRAMES LOCAL_FRAMES: prints the CPU seconds, all and system, of the host, the guest and a local match:
# a session of FRAMES frames, the local match of LOCAL_FRAMES.
round() {
  local mode=$1 n=$2 ln=$3
  rm -f "$work"/*.out "$work"/*.err "$work"/*.cpu
  for side in host guest; do
    if [ "$mode" = lockstep ]; then printf '[Net]\nRollback = 0\n' >"$work/$side/kestrum/zarvo.cfg"
    else rm -f "$work/$side/kestrum/zarvo.cfg"; fi
  done
  printf 'net host 0\nnetlink 75 5\nticks 1\n%s\n%s\n' "$play" "$(presses "$hostKeys" "$n")" >"$work/host.txt"
  printf '%s\n%s\n' "$play" "$(presses "$localKeys" "$ln")" >"$work/local.txt"
  cpu "$work/host.out" -- "$sim" "$work/host" "$work/host.txt" >"$work/host.cpu" &
  local host=$! port=""
  for _ in $(seq 1 100); do
    port=$(grep -o '"port":[0-9]*' "$work/host.out" 2>/dev/null | cut -d: -f2 || true)
    [ -n "$port" ] && break
    sleep 0.05
  done
  printf 'net join 127.0.0.1:%s\nnetlink 75 5\n%s\n' "$port" "$(presses "$guestKeys" "$n")" >"$work/guest.txt"
  cpu "$work/guest.out" -- "$sim" "$work/guest" "$work/guest.txt" >"$work/guest.cpu" &
  local guest=$!
  # The local match runs while the session does.
  sleep 0.5
  local l
  l=$(cpu "$work/local.out" -- "$sim" "$work/local" "$work/local.txt")
  wait "$guest" "$host"
  grep -q '"net":"connected"' "$work/host.out" || { echo "no session: $(cat "$work/host.out.err")" >&2; exit 1; }
  if grep -q 'session ended: \(Desync\|Connection lost\)' "$work/host.out" "$work/guest.out"; then
    echo "the session failed: $(grep -h 'session ended' "$work/host.out" "$work/guest.out")" >&2
    exit 1
  fi
  echo "$(cat "$work/host.cpu") $(cat "$work/guest.cpu") $l"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-9s %-5s %-27s %-13s %-24s %-13s %-9s\n' mode round "ms/frame host/guest/local" "sys_share h/g" \
  "ratio host/guest vs local" "setup_ms h/g" "setup_ms local"
for mode in ${MODES:-rollback lockstep}; do
  : >"$work/ratios"
  for r in $(seq 1 "$rounds"); do
    read -r hl hls gl gls ll lls <<<"$(round "$mode" "$frames" $((frames * 20)))"
    read -r hs hss gs gss ls lss <<<"$(round "$mode" "$short" "$short")"
    awk -v m="$mode" -v r="$r" -v n="$frames" -v ln=$((frames * 20)) -v s="$short" -v hl="$hl" -v gl="$gl" \
      -v ll="$ll" -v hs="$hs" -v gs="$gs" -v ls="$ls" -v hls="$hls" -v hss="$hss" -v gls="$gls" -v gss="$gss" 'BEGIN {
        h = (hl - hs) / (n - s); g = (gl - gs) / (n - s); l = (ll - ls) / (ln - s)
        printf "%-9s %-5s %-27s %-13s %-24s %-13s %-9s\n", m, r, sprintf("%.4f/%.4f/%.5f", h * 1000, g * 1000, l * 1000),
          sprintf("%.2f/%.2f", (hls - hss) / (hl - hs), (gls - gss) / (gl - gs)), sprintf("%.1f/%.1f", h / l, g / l),
          sprintf("%.0f/%.0f", (hs - s * h) * 1000, (gs - s * g) * 1000), sprintf("%.0f", (ls - s * l) * 1000)
        print h / l, g / l, h * 1000 > "/dev/stderr"
      }' 2>>"$work/ratios"
  done
  printf '%-9s %-5s median ratio host %.1f, guest %.1f; host %.4f ms a frame\n' "$mode" all \
    "$(cut -d' ' -f1 "$work/ratios" | median)" "$(cut -d' ' -f2 "$work/ratios" | median)" \
    "$(cut -d' ' -f3 "$work/ratios" | median)"
done
