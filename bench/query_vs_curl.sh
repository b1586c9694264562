#!/usr/bin/env bash
# Compares the card query from a terminal (lanxitong-query) with curl against
# the stand-in query server on loopback:
#   - 200 sequential queries of a card's page of about 20 KB (best of ROUNDS runs);
#   - one query of a page of about 8 MB (best of 5);
#   - peak memory (maximum resident set) on the 8 MB page.
# Goals: at most 1.2x curl's time on the small pages, 1.5x on the large one,
# and under 80 MB of peak memory.
#
# Usage: bench/query_vs_curl.sh BUILD_DIR
# Builds nothing: BUILD_DIR must hold tools/lanxitong-standin-server and
# cli/lanxitong-query. Needs the packages curl and time (/usr/bin/time).
# Exits 0 when every goal is met, 1 when one is missed, 2 when it cannot run.
set -euo pipefail

ROUNDS=${ROUNDS:-3}
SMALL_QUERIES=${SMALL_QUERIES:-200}
LARGE_REPEATS=${LARGE_REPEATS:-5}
SMALL_CARD=10000001
LARGE_CARD=88888888

die() { echo "query_vs_curl: $*" >&2; exit 2; }

[ $# -eq 1 ] || die "usage: $0 BUILD_DIR"
build=$(cd "$1" && pwd) || die "no build folder $1"
server=$build/tools/lanxitong-standin-server
query=$build/cli/lanxitong-query
[ -x "$server" ] || die "$server is missing: build the target lanxitong-standin-server"
[ -x "$query" ] || die "$query is missing: build the target lanxitong-query"
command -v curl >/dev/null || die "curl is missing (apt-get install curl)"
[ -x /usr/bin/time ] || die "/usr/bin/time is missing (apt-get install time)"

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The server stops by itself should this script be killed before its trap runs.
"$server" --listen 127.0.0.1:0 --port-file "$work/port" --idle-exit 60 >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 600); do
  [ -s "$work/port" ] && break
  kill -0 "$server_pid" 2>/dev/null || die "the server did not start: $(cat "$work/server.out")"
  sleep 0.05
done
[ -s "$work/port" ] || die "the server announced no port"
port=$(cat "$work/port")
address=127.0.0.1:$port
url() { echo "http://$address/lxtnet/qryCard.do?cardno=$1"; }

run_query() { "$query" --server "$address" "$1" >/dev/null; }
run_curl() { curl -s -o /dev/null "$(url "$1")"; }

# Both must see a result page before their times mean anything.
"$query" --server "$address" "$SMALL_CARD" >"$work/small.txt" || die "lanxitong-query failed on card $SMALL_CARD"
grep -q "$SMALL_CARD" "$work/small.txt" || die "lanxitong-query printed no result: $(head -c 300 "$work/small.txt")"
"$query" --server "$address" "$LARGE_CARD" >"$work/large.txt" || die "lanxitong-query failed on card $LARGE_CARD"
grep -q "$LARGE_CARD" "$work/large.txt" || die "lanxitong-query printed no result for the large page"
code=$(curl -s -o "$work/small.html" -w '%{http_code}' "$(url "$SMALL_CARD")")
[ "$code" = 200 ] || die "curl got status $code"
small_bytes=$(stat -c %s "$work/small.html")
large_bytes=$(curl -s -o /dev/null -w '%{size_download}' "$(url "$LARGE_CARD")")

now_ns() { date +%s%N; }

# Best wall time, in milliseconds, of `runs` runs of `count` calls of `fn card`.
best_ms() {
  local fn=$1 card=$2 count=$3 runs=$4 best= start elapsed i r
  for ((r = 0; r < runs; r++)); do
    start=$(now_ns)
    for ((i = 0; i < count; i++)); do "$fn" "$card"; done
    elapsed=$((($(now_ns) - start) / 1000))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  awk -v us="$best" 'BEGIN { printf "%.1f", us / 1000 }'
}

peak_kb() {
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null
  tail -n 1 "$work/peak"
}

# Warm the caches (programs, libraries, server) for both.
for _ in 1 2 3; do run_query "$SMALL_CARD"; run_curl "$SMALL_CARD"; done

small_query=$(best_ms run_query "$SMALL_CARD" "$SMALL_QUERIES" "$ROUNDS")
small_curl=$(best_ms run_curl "$SMALL_CARD" "$SMALL_QUERIES" "$ROUNDS")
large_query=$(best_ms run_query "$LARGE_CARD" 1 "$LARGE_REPEATS")
large_curl=$(best_ms run_curl "$LARGE_CARD" 1 "$LARGE_REPEATS")
peak_query=$(peak_kb "$query" --server "$address" "$LARGE_CARD")
peak_curl=$(peak_kb curl -s -o /dev/null "$(url "$LARGE_CARD")")

awk -v sq="$small_query" -v sc="$small_curl" -v lq="$large_query" -v lc="$large_curl" \
    -v pq="$peak_query" -v pc="$peak_curl" -v n="$SMALL_QUERIES" -v rounds="$ROUNDS" \
    -v reps="$LARGE_REPEATS" -v sb="$small_bytes" -v lb="$large_bytes" '
function verdict(ok) { return ok ? "ok" : "MISSED" }
BEGIN {
  rs = sq / sc; rl = lq / lc
  printf "%-38s %14s %12s %7s %8s  %s\n", "case", "lanxitong-query", "curl", "ratio", "goal", ""
  printf "%-38s %12.1f ms %9.1f ms %7.2f %8s  %s\n", \
    sprintf("%d queries, %.1f KB page (best of %d)", n, sb / 1024, rounds), sq, sc, rs, "<= 1.2", verdict(rs <= 1.2)
  printf "%-38s %12.1f ms %9.1f ms %7.2f %8s  %s\n", \
    sprintf("1 query, %.1f MB page (best of %d)", lb / 1048576, reps), lq, lc, rl, "<= 1.5", verdict(rl <= 1.5)
  printf "%-38s %12.1f MB %9.1f MB %7s %8s  %s\n", \
    "peak memory, large page", pq / 1024, pc / 1024, "", "< 80 MB", verdict(pq < 80 * 1024)
  exit (rs <= 1.2 && rl <= 1.5 && pq < 80 * 1024) ? 0 : 1
}'
