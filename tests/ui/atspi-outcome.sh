#!/usr/bin/env bash
# Runs atspi-outcome.py on a private Xvfb display in a private D-Bus session
# (the accessibility bus is started by D-Bus activation). Skipped (77) where
# python3-pyatspi or Xvfb is missing.
#   atspi-outcome.sh WINDOW_DRIVER STANDIN_SERVER
set -euo pipefail
here=$(dirname "$0")
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi missing: skipped"; exit 77; }
command -v Xvfb >/dev/null && command -v dbus-run-session >/dev/null || { echo "Xvfb or D-Bus missing: skipped"; exit 77; }
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null </dev/null >/dev/null &
xvfb=$!
read -r number <"$work/display"
export DISPLAY=":$number"
dbus-run-session -- /usr/bin/python3 "$here/atspi-outcome.py" "$@"
