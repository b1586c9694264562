#!/usr/bin/env bash
# Start-up cost of the window program against a bare Qt window (see
# window_start.cpp): starts a private Xvfb (800x600) with openbox, runs
# window_start on BUILD_DIR/ui/lanxitong and BUILD_DIR/bench/window_start_floor,
# and stops both servers.
#
# Usage: bench/window_start.sh BUILD_DIR [--runs N]
# Builds nothing: build the targets lanxitong, window_start and
# window_start_floor first. Needs the packages xvfb and openbox.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [--runs N]" >&2; exit 2; }
build=$(cd "$1" && pwd) || { echo "window_start: no build folder $1" >&2; exit 2; }
shift
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null || { echo "window_start: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
# Qt wants a private runtime folder; the one of the user may be missing.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
xvfb_pid="" wm_pid=""
stop() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
read -r number <"$work/display"
export DISPLAY=":$number"
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The window manager owns the screen once its selection exists.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# Each program reads its settings beside itself; the window program's folder
# may hold a Config.ini from an earlier run, which only fills the number box.
"$build/bench/window_start" "$@" "$build/ui/lanxitong" "$build/bench/window_start_floor"
