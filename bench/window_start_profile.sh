#!/usr/bin/env bash
# Where the window program's start goes, against the bare Qt window
# (window_start_floor), in one run under a private Xvfb with openbox:
#   - instructions by phase and by piece of work: each program under
#     callgrind, a dump at the first call of each phase's function (the list
#     below), ended once the screen has long settled;
#   - resident memory by mapping (/proc/PID/smaps once the screen settled);
#   - files opened (strace) and Qt plugins loaded (QT_DEBUG_PLUGINS=1).
# Instruction counts and file counts do not depend on the machine's load; the
# time to the painted window, and its ratio to the floor, is window_start.sh's.
# The phases are named by functions, not by the platform: a variant for
# another platform (the Windows build under Wine) keeps the table and the
# phase functions and swaps the tools that measure them.
#
# Usage: bench/window_start_profile.sh BUILD_DIR [--settle SECONDS] [--keep DIR]
# Builds nothing: build lanxitong and window_start_floor first. Needs xvfb,
# openbox, x11-utils, valgrind and strace. Prints Markdown tables.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [--settle SECONDS] [--keep DIR]" >&2; exit 2; }
build=$(cd "$1" && pwd) || { echo "window_start_profile: no build folder $1" >&2; exit 2; }
shift
# How long a program runs before it is measured and ended: natively, and
# under callgrind (some 50 times slower).
settle=4
# Where the measurements are kept (callgrind parts for callgrind_annotate,
# smaps, strace and plugin logs); by default they go with the run.
keep=""
while [ $# -ge 2 ]; do
  case $1 in
    --settle) settle=$2 ;;
    --keep) keep=$2 ;;
    *) echo "window_start_profile: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
for tool in valgrind callgrind_annotate strace python3; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is not installed" >&2; exit 2; }
done
here=$(cd "$(dirname "$0")" && pwd)
. "$here/private_display.sh"

declare -A program=([window]="$build/ui/lanxitong" [floor]="$build/bench/window_start_floor")
# The first function of each phase, as callgrind names it (window_start_profile.py
# names the phases).
declare -A phases=(
  [window]="main QApplication::QApplication* lanxitong::setUpApplication* lanxitong::MainWindow::MainWindow* lanxitong::MainWindow::showCentred* QApplication::exec*"
  [floor]="main QApplication::QApplication* QWidget::show* QApplication::exec*"
)

# Runs "$@" for $1 seconds, then ends the measured program with SIGTERM
# (valgrind writes its last part then; strace's program is its child) and
# waits for it.
run_for() {
  local seconds=$1 pid children
  shift
  "$@" &
  pid=$!
  sleep "$seconds"
  children=$(ps -o pid= --ppid "$pid" || true)
  kill -TERM ${children:-$pid} 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

for name in window floor; do
  dumps=()
  for f in ${phases[$name]}; do dumps+=("--dump-before=$f"); done
  run_for $((settle * 10)) valgrind --tool=callgrind --callgrind-out-file="$work/cg.$name" \
    "${dumps[@]}" "${program[$name]}" >"$work/valgrind.$name.log" 2>&1
  run_for "$settle" strace -f -o "$work/strace.$name" -e trace=%file,%process "${program[$name]}" \
    >/dev/null 2>&1
  QT_DEBUG_PLUGINS=1 run_for "$settle" "${program[$name]}" >"$work/plugins.$name" 2>&1
  "${program[$name]}" &
  pid=$!
  sleep "$settle"
  cp "/proc/$pid/smaps" "$work/smaps.$name"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
done
python3 "$here/window_start_profile.py" "$work"
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  cp "$work"/cg.* "$work"/smaps.* "$work"/strace.* "$work"/plugins.* "$keep"/
fi
