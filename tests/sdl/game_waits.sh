# The waits of the scripts that drive one real game: sourced, not run. They read `game_pid` (the game's
# process, empty once it has ended) and `game_log` (the file its standard error goes to), and call the
# script's own `fail`.
#   alive                      fails when the game has ended
#   wait_until WHAT SECONDS CMD...  runs CMD until it succeeds, failing when the game ends or time runs out
#   wait_for_end SECONDS       waits for the game to end with status 0

alive() { kill -0 "$game_pid" 2>/dev/null || fail "zarvo ended early: $(cat "$game_log")"; }

wait_until() {
  local what=$1 seconds=$2; shift 2
  local end=$((SECONDS + seconds))
  while [ $SECONDS -lt $end ]; do
    alive
    if "$@"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for $what"
}

wait_for_end() {
  local end=$((SECONDS + $1))
  while kill -0 "$game_pid" 2>/dev/null; do
    [ $SECONDS -lt $end ] || fail "zarvo did not end"
    sleep 0.1
  done
  local status=0
  wait "$game_pid" || status=$?
  game_pid=""
  [ "$status" -eq 0 ] || fail "zarvo ended with status $status: $(cat "$game_log")"
}
