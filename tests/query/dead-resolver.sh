#!/usr/bin/env bash
# A resolver that never answers: in a private network and mount namespace
# whose resolv.conf names a loopback UDP socket that swallows every query
# (and asks the resolver to wait 30 s per try), the terminal command gives up
# on a host name within its 30 s bound for the whole exchange, and the window
# program closed during that lookup exits at once with status 0.
#   dead-resolver.sh QUERY_PROGRAM WINDOW_DRIVER
# Needs unshare; as root the namespaces are made directly, otherwise in a new
# user namespace (skipped, status 77, where neither is allowed).
set -euo pipefail
query=$1 driver=$2

if [ "${LANXITONG_IN_NAMESPACE:-}" != 1 ]; then
  if [ "$(id -u)" = 0 ]; then
    how=(unshare -nm)
  else
    how=(unshare -rnm)
  fi
  "${how[@]}" true 2>/dev/null || { echo "no private namespaces here: skipped"; exit 77; }
  LANXITONG_IN_NAMESPACE=1 exec "${how[@]}" "$0" "$@"
fi

# Inside: a loopback interface of our own, and nothing else to reach.
ip link set lo up
work=$(mktemp -d)
swallower=""
cleanup() {
  [ -n "$swallower" ] && kill "$swallower" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:2\n' >"$work/resolv.conf"
printf 'hosts: files dns\n' >"$work/nsswitch.conf"
: >"$work/hosts"
mount --bind "$work/resolv.conf" /etc/resolv.conf
mount --bind "$work/nsswitch.conf" /etc/nsswitch.conf
mount --bind "$work/hosts" /etc/hosts

# Takes every query on 127.0.0.1:53 and answers none.
/usr/bin/env python3 -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
print("ready", flush=True)
while True:
    s.recvfrom(65536)
' >"$work/swallower.out" &
swallower=$!
for _ in $(seq 100); do grep -q ready "$work/swallower.out" 2>/dev/null && break; sleep 0.05; done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
now_ms() { date +%s%3N; }

# The terminal command: a time-out (exit status 2) within the 30 s bound, not
# the resolver's 60 s.
start=$(now_ms)
status=0
"$query" --server query.lanxitong-test.example:8080 10000001 >"$work/out" 2>"$work/err" || status=$?
elapsed=$(($(now_ms) - start))
echo "lanxitong-query: status $status after $elapsed ms: $(cat "$work/err")"
[ "$status" = 2 ] || fail "lanxitong-query exited with $status, not 2"
[ "$elapsed" -lt 40000 ] || fail "lanxitong-query took $elapsed ms"
grep -q "查询服务器未及时应答\|timed out\|time" "$work/err" || fail "lanxitong-query did not say it timed out"

# The window program, closed while the lookup hangs: gone within 0.5 s, with
# status 0, and the settings file written before the query only.
export QT_QPA_PLATFORM=offscreen
mkfifo "$work/input"
"$driver" --ini "$work/Config.ini" --host query.lanxitong-test.example --port 8080 \
  --card 10000001 --close-on-input <"$work/input" >"$work/window.out" 2>&1 &
window=$!
exec 3>"$work/input"
# The query has begun once the settings file holds the number and the
# resolver was asked.
for _ in $(seq 200); do [ -s "$work/Config.ini" ] && break; sleep 0.05; done
sleep 1
kill -0 "$window" || fail "the window program ended before it was closed"
before=$(stat -c %Y.%s "$work/Config.ini")
start=$(now_ms)
echo close >&3
status=0
wait "$window" || status=$?
elapsed=$(($(now_ms) - start))
exec 3>&-
echo "window: status $status $elapsed ms after closing"
[ "$status" = 0 ] || fail "the window program exited with $status"
[ "$elapsed" -lt 500 ] || fail "the window program took $elapsed ms to end"
[ "$(stat -c %Y.%s "$work/Config.ini")" = "$before" ] || fail "Config.ini changed after closing"

[ "$failures" = 0 ]
