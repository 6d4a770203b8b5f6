#!/usr/bin/env bash
# Both dialogs under a real window manager (openbox): a title bar with a close box, and nothing to minimise,
# maximise or resize, as the window manager itself reports it (_NET_WM_ALLOWED_ACTIONS) and as the tool asks
# for it (_MOTIF_WM_HINTS).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../tools/xvfb.sh
source "$(dirname "$0")/../../tools/xvfb.sh"

binary=${1:?usage: window_manager_test.sh path/to/config}
for tool in Xvfb xdotool openbox xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/setup.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
config_pid="" wm_pid=""
cleanup() {
  [ -n "$config_pid" ] && kill "$config_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

xvfb_start DISPLAY 1024x768x24 || fail "no X display could be started"
export DISPLAY
unset QT_QPA_PLATFORM
HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start: $(cat "$work/openbox.log")"

program="$work/program"
mkdir -p "$program/kestrum"
cp "$binary" "$program/config"

for dialog in "Настройки:" "Управление:--controls"; do
  title=${dialog%%:*} option=${dialog#*:}
  echo "== $title"
  # shellcheck disable=SC2086 # no option for the settings dialog
  "$program/config" $option >"$work/config.log" 2>&1 &
  config_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) || true
  [ -n "$window" ] || fail "no window titled '$title' appeared; config log: $(cat "$work/config.log")"
  # The window manager sets the actions as it takes the window on.
  actions=""
  for _ in $(seq 50); do
    actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
    case $actions in *_NET_WM_ACTION_CLOSE*) break ;; esac
    sleep 0.1
  done
  for wanted in _NET_WM_ACTION_CLOSE _NET_WM_ACTION_MOVE; do
    case $actions in *"$wanted"*) ;; *) fail "$title: $wanted missing from $actions" ;; esac
  done
  for unwanted in _NET_WM_ACTION_MINIMIZE _NET_WM_ACTION_MAXIMIZE_HORZ _NET_WM_ACTION_MAXIMIZE_VERT \
                  _NET_WM_ACTION_RESIZE _NET_WM_ACTION_FULLSCREEN; do
    case $actions in *"$unwanted"*) fail "$title: the window manager offers $unwanted: $actions" ;; esac
  done
  # flags, functions, decorations: with the functions given, none of minimise (0x8) or maximise (0x10).
  read -r flags functions decorations _ < <(xprop -id "$window" _MOTIF_WM_HINTS | sed 's/.*= //; s/,/ /g')
  (( flags & 1 )) || fail "$title: no Motif functions given: flags $flags"
  (( functions & 0x19 )) && fail "$title: Motif functions $functions allow all, minimise or maximise"
  (( flags & 2 )) && (( decorations & 0x61 )) && fail "$title: Motif decorations $decorations show minimise or maximise"
  kill "$config_pid" 2>/dev/null || true
  wait "$config_pid" 2>/dev/null || true
  config_pid=""
done
echo "PASS"
