#!/usr/bin/env bash
# Start-up cost of the window program against a bare Qt window (see
# window_start.cpp): starts a private Xvfb (800x600) with openbox, runs
# window_start on BUILD_DIR/ui/lanxitong and BUILD_DIR/bench/window_start_floor,
# and stops both servers.
#
# Usage: bench/window_start.sh BUILD_DIR [--runs N]
# Builds nothing: build the targets lanxitong, window_start and
# window_start_floor first. Needs the packages xvfb, openbox and x11-utils.
# The breakdown of the same two starts: window_start_profile.sh.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [--runs N]" >&2; exit 2; }
build=$(cd "$1" && pwd) || { echo "window_start: no build folder $1" >&2; exit 2; }
shift
. "$(dirname "$0")/private_display.sh"

# Each program reads its settings beside itself; the window program's folder
# may hold a Config.ini from an earlier run, which only fills the number box.
"$build/bench/window_start" "$@" "$build/ui/lanxitong" "$build/bench/window_start_floor"
