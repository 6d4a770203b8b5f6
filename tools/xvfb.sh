# Virtual X screens for the scripts that drive real windows. Sourced, not run:
#
#   source tools/xvfb.sh
#   xvfb_start VAR WxHxD   starts an Xvfb with one screen of that size and depth, waits until it answers a
#                          client and sets VAR to its display (":N"); `export DISPLAY` when VAR is DISPLAY.
#                          On failure it says why on stderr, with the server's output, and returns 1.
#   xvfb_stop              ends every server started so far, each by its own pid.
#
# The first xvfb_start puts xvfb_stop in front of the EXIT trap the script has set by then, so set your own
# trap first. The servers end before that trap runs, so a trap that waits for all its children does not wait
# on them forever.
#
# Each server picks a free display itself and reports it (-displayfd): scripts running side by side never race
# for a number. -noreset: a server left by its last client stays as it is, since a reset under a client that
# is just connecting breaks that client.

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  echo "usage: source ${BASH_SOURCE[0]}, then call xvfb_start" >&2
  exit 2
fi

xvfb_pids=()
_xvfb_dirs=()
_xvfb_trap_set=0

xvfb_start() {
  local _xvfb_var=${1:?usage: xvfb_start VAR WxHxD} _xvfb_screen=${2:?usage: xvfb_start VAR WxHxD}
  local _xvfb_tool _xvfb_dir _xvfb_pid _xvfb_n="" _xvfb_geometry="" _xvfb_end
  for _xvfb_tool in Xvfb xdotool; do
    if ! command -v "$_xvfb_tool" >/dev/null; then
      echo "xvfb_start: $_xvfb_tool is not installed (tools/setup.sh installs it)" >&2
      return 1
    fi
  done
  if [ "$_xvfb_trap_set" = 0 ]; then
    eval "set -- $(trap -p EXIT)"
    trap -- "xvfb_stop${3:+; $3}" EXIT
    _xvfb_trap_set=1
  fi

  _xvfb_dir=$(mktemp -d /tmp/zarvo-xvfb.XXXXXX) || return 1
  _xvfb_dirs+=("$_xvfb_dir")
  : >"$_xvfb_dir/display"
  Xvfb -displayfd 3 -screen 0 "$_xvfb_screen" -nolisten tcp -noreset 3>"$_xvfb_dir/display" >"$_xvfb_dir/log" 2>&1 &
  _xvfb_pid=$!
  xvfb_pids+=("$_xvfb_pid")

  # A shared machine may be slow to start one; 30 s is far beyond a healthy start.
  _xvfb_end=$((SECONDS + 30))
  # The number is written with its newline once the server accepts clients; read fails on a partial line.
  until IFS= read -r _xvfb_n <"$_xvfb_dir/display" && [ -n "$_xvfb_n" ]; do
    if ! kill -0 "$_xvfb_pid" 2>/dev/null; then
      _xvfb_failed "$_xvfb_pid" "$_xvfb_dir" "Xvfb -screen 0 $_xvfb_screen ended at start-up"
      return 1
    fi
    if [ $SECONDS -ge $_xvfb_end ]; then
      _xvfb_failed "$_xvfb_pid" "$_xvfb_dir" "Xvfb -screen 0 $_xvfb_screen reported no display within 30 s"
      return 1
    fi
    sleep 0.1
  done
  until _xvfb_geometry=$(DISPLAY=":$_xvfb_n" xdotool getdisplaygeometry 2>/dev/null); do
    if ! kill -0 "$_xvfb_pid" 2>/dev/null || [ $SECONDS -ge $_xvfb_end ]; then
      _xvfb_failed "$_xvfb_pid" "$_xvfb_dir" "Xvfb on :$_xvfb_n does not answer a client"
      return 1
    fi
    sleep 0.1
  done
  # The screen the caller asked for, not one the server chose instead.
  if [ "$_xvfb_geometry" != "$(echo "$_xvfb_screen" | awk -Fx '{ print $1 " " $2 }')" ]; then
    _xvfb_failed "$_xvfb_pid" "$_xvfb_dir" "Xvfb on :$_xvfb_n has a screen of $_xvfb_geometry, not $_xvfb_screen"
    return 1
  fi
  printf -v "$_xvfb_var" ':%s' "$_xvfb_n"
}

_xvfb_failed() {
  local pid=$1 dir=$2 why=$3
  {
    echo "xvfb_start: $why; its output:"
    sed 's/^/  /' "$dir/log" 2>/dev/null || true
  } >&2
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # Reaped here: its pid may be reused, so xvfb_stop must not signal it.
  unset 'xvfb_pids[-1]'
}

# Never fails: it runs first in the EXIT trap, where a failing command would end the trap before the caller's.
xvfb_stop() {
  local pid
  for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # A terminated server removes its lock file and socket; one that hangs gets SIGKILL after 5 s.
  for pid in "${xvfb_pids[@]}"; do
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
    wait "$pid" 2>/dev/null || true
  done
  xvfb_pids=()
  rm -rf "${_xvfb_dirs[@]}" || true
  _xvfb_dirs=()
}
