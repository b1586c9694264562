#!/usr/bin/env bash
# Repeats one test program of the Windows build under Wine, many runs side by
# side on a loaded machine, and counts the runs that fail: a rare failure that
# shows only under Wine is a fault to find, and one run says nothing of it.
#
# Usage: bench/wine_repeat.sh WINDOWS_BUILD_DIR [--program NAME] [--runs N]
#                             [--parallel P] [--load L]
#   WINDOWS_BUILD_DIR  a cross build (build/windows-core, build/windows-guard)
#   --program  the test program in its bin/ (default test_cli_command)
#   --runs     runs in all (default 400)
#   --parallel runs at a time (default 8)
#   --load     busy loops beside the runs, the machine's load (default nproc)
# Prints the runs, the failures, the time, and for each failed run its
# failure lines; the whole logs stay in the work folder it names. Exits 1 when
# any run failed. Each run starts as the build's tests do under CTest (the
# toolchain's emulator): Wine with the address space not randomised.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 WINDOWS_BUILD_DIR [--program NAME] [--runs N] [--parallel P] [--load L]" >&2; exit 2; }
build=$(cd "$1" && pwd) || { echo "wine_repeat: no build folder $1" >&2; exit 2; }
shift
program=test_cli_command runs=400 parallel=8 load=$(nproc)
while [ $# -gt 0 ]; do
  case $1 in
    --program) program=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --parallel) parallel=$2; shift 2 ;;
    --load) load=$2; shift 2 ;;
    *) echo "wine_repeat: unknown argument $1" >&2; exit 2 ;;
  esac
done
exe=$build/bin/$program.exe
[ -f "$exe" ] || { echo "wine_repeat: no $exe" >&2; exit 2; }
prefixes=$(sed -n 's/^LANXITONG_WINDOWS_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")

. "$(dirname "$0")/../scripts/windows-wine"
lanxitong_wine_prefix "$build/wine"
# WINE_REPEAT_DEBUG: Wine's debug channels for the runs (for example
# fixme-all, which keeps Wine's error messages), instead of none.
export WINEDEBUG=${WINE_REPEAT_DEBUG:-$WINEDEBUG}
lanxitong_wine_dll_path "$prefixes"
work=$(mktemp -d "${TMPDIR:-/tmp}/wine-repeat.XXXXXX")
loops=()
stop() {
  ((${#loops[@]})) && kill "${loops[@]}" 2>/dev/null
  wineserver -k 2>/dev/null || true
}
trap stop EXIT
for ((i = 0; i < load; i++)); do
  (while :; do :; done) &
  loops+=($!)
done

echo "wine_repeat: $runs runs of $program, $parallel at a time, beside $load busy loops; logs in $work"
started=$(date +%s.%N)
export exe work
seq 1 "$runs" | xargs -P "$parallel" -I{} sh -c \
  'cd "$(dirname "$exe")" && setarch --addr-no-randomize wine "$exe" >"$work/run-{}.log" 2>&1; echo $? >"$work/run-{}.status"'
took=$(echo "$(date +%s.%N) - $started" | bc)

failed=0
for ((i = 1; i <= runs; i++)); do
  status=$(cat "$work/run-$i.status")
  [ "$status" = 0 ] && continue
  failed=$((failed + 1))
  echo "-- run $i: status $status"
  grep -E 'Failure|FAILED  \]|RunProgram:|guard heap:|cannot start' "$work/run-$i.log" | head -n 8 || true
done
printf 'wine_repeat: %d of %d runs failed, in %.0f s\n' "$failed" "$runs" "$took"
((failed == 0))
