#!/usr/bin/env bash
# The window program where no display is found: one line on standard error
# saying so, nothing on standard output, exit status 1 (not Qt's abort).
#   no-display.sh PROGRAM
# Cases, one a row: the environment given (besides PATH) and the line expected.
set -euo pipefail
program=$1
runtime=$(mktemp -d /tmp/lanxitong-no-display.XXXXXX)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
# An X display number with no server, and a Wayland name with no compositor.
x=4093
while [ -e "/tmp/.X11-unix/X$x" ]; do x=$((x + 1)); done
w=wayland-none

cases=(
  "|neither DISPLAY nor WAYLAND_DISPLAY is set"
  "DISPLAY=|neither DISPLAY nor WAYLAND_DISPLAY is set"
  "DISPLAY=:$x|cannot connect to DISPLAY=:$x"
  "WAYLAND_DISPLAY=$w XDG_RUNTIME_DIR=$runtime|cannot connect to WAYLAND_DISPLAY=$w"
  "WAYLAND_DISPLAY=$runtime/$w|cannot connect to WAYLAND_DISPLAY=$runtime/$w"
  "DISPLAY=:$x WAYLAND_DISPLAY=$w XDG_RUNTIME_DIR=$runtime|cannot connect to DISPLAY=:$x or WAYLAND_DISPLAY=$w"
)
failed=0
for row in "${cases[@]}"; do
  environment=${row%%|*}
  reason=${row#*|}
  expected="lanxitong: no display found ($reason); the window needs an X11 or Wayland desktop"
  status=0
  # shellcheck disable=SC2086  # the environment is a list of words
  env -i PATH="$PATH" ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} $environment \
    timeout 30 "$program" </dev/null >"$runtime/out" 2>"$runtime/err" || status=$?
  if [ "$status" = 1 ] && [ "$(cat "$runtime/err")" = "$expected" ] && [ ! -s "$runtime/out" ]; then
    echo "ok: [$environment] exit 1: $expected"
  else
    echo "FAILED: [$environment] exit $status, expected 1 and: $expected"
    sed 's/^/    stderr: /' "$runtime/err" | head -5
    failed=1
  fi
done
exit "$failed"
