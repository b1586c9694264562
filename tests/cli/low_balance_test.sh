#!/usr/bin/env bash
# The cron example docs/examples/low-balance.sh against the stand-in query
# server: a card under the threshold, a card above it, a card not found, a
# card the server fails, and the server down; then the balance lines pages
# write, from a server of its own. Each must say so and set the exit status.
# Every case runs as cron runs a job, with no environment but HOME, PATH and
# what the case sets (env -i), once in each of the locales of LOCALES: none
# at all (cron's own: POSIX), C, C.UTF-8 and zh_CN.UTF-8.
#
#   low_balance_test.sh SCRIPT LANXITONG-QUERY STANDIN-SERVER CARDS-FILE
set -uo pipefail
script=$1
query=$2
standin=$3
cards=$4

LOCALES=("" C C.UTF-8 zh_CN.UTF-8)
# A locale that does not exist would quietly leave the script in C; scripts/deps
# makes zh_CN.UTF-8 (lanxitong_make_locale).
for locale in "${LOCALES[@]}"; do
  [[ -z $locale ]] && continue
  known=$(echo "$locale" | tr 'A-Z' 'a-z' | sed 's/-//g')
  if ! locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/-//g' | grep -qx "$known"; then
    echo "FAIL the locale $locale is missing (scripts/deps makes it)"
    exit 1
  fi
done

folder=$(mktemp -d)
pages=
trap 'kill $server $pages 2>/dev/null; wait 2>/dev/null; rm -rf "$folder"' EXIT
"$standin" --listen 127.0.0.1:0 --port-file "$folder/port" --data "$cards" --idle-exit 60 \
  >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do [[ -s $folder/port ]] && break; sleep 0.1; done
[[ -s $folder/port ]] || { echo "the stand-in server did not start"; exit 1; }
up="--server=127.0.0.1:$(cat "$folder/port")"

# as_cron LOCALE [NAME=VALUE...] -- ARGS...: the script with cron's
# environment in LOCALE ("" for none), LANXITONG_QUERY and the NAME=VALUEs.
as_cron() {
  local locale=$1
  shift
  local settings=(HOME="$folder" PATH=/usr/bin:/bin LANXITONG_QUERY="$query")
  [[ -n $locale ]] && settings+=(LC_ALL="$locale")
  while [[ $1 != -- ]]; do
    settings+=("$1")
    shift
  done
  shift
  env -i "${settings[@]}" "$script" "$@"
}

failures=0
# expect NAME STATUS OUTPUT [NAME=VALUE...] -- ARGS...: in each locale.
expect() {
  local name=$1 status=$2 output=$3
  shift 3
  local locale out got
  for locale in "${LOCALES[@]}"; do
    out=$(as_cron "$locale" "$@" 2>&1)
    got=$?
    if [[ $got != "$status" || $out != "$output" ]]; then
      printf 'FAIL [%s] %s\n  status %s, expected %s\n  output:\n%s\n  expected:\n%s\n' \
        "${locale:-no locale}" "$name" "$got" "$status" "$out" "$output"
      failures=$((failures + 1))
    else
      echo "ok   [${locale:-no locale}] $name"
    fi
  done
}

expect "all well: prints nothing" 0 "" -- "$up" --below 10 10000001 10000003
expect "a card under the threshold" 0 "card 10000002: balance 0.00, below 10" -- \
  "$up" --below 10 10000001 10000002
expect "the threshold from --below" 0 "card 10000001: balance 12.34, below 12.35" -- \
  "$up" --below 12.35 10000001
expect "a card not found" 1 "card 12345: not found
card 10000002: balance 0.00, below 20" -- "$up" 12345 10000002
expect "a card the server fails" 2 \
  "card 99999999: the query failed: the server answered with HTTP status 500" -- \
  "$up" 99999999
closed="--server=127.0.0.1:$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
for locale in "${LOCALES[@]}"; do
  out=$(as_cron "$locale" -- "$closed" 10000001 10000002 2>&1)
  got=$?
  lines=$(printf '%s\n' "$out" | grep -c '^card 1000000[12]: the query failed: ')
  if [[ $got == 2 && $lines == 2 ]]; then
    echo "ok   [${locale:-no locale}] the server down: a line per card, status 2"
  else
    printf 'FAIL [%s] the server down: status %s, output:\n%s\n' "${locale:-no locale}" "$got" "$out"
    failures=$((failures + 1))
  fi
done
expect "a wrong threshold" 64 "low-balance.sh: not an amount: 1O
usage: low-balance.sh [--below AMOUNT] [--server HOST[:PORT]] CARD-NUMBER..." -- --below 1O 1
expect "no card" 64 "low-balance.sh: no card number
usage: low-balance.sh [--below AMOUNT] [--server HOST[:PORT]] CARD-NUMBER..." -- "$up"

# How the balance is read: lanxitong-query against a query server whose
# result page holds the balance line a case sets (the number right after
# 卡内余额's colon, with thousands separators, a leading dot, a minus); no
# number there is said with the value as the page wrote it (JSON's escapes
# kept, so no control character reaches cron's mail). The server answers
# every request with the page in $folder/page and stops by itself after 60 s
# without one.
python3 - "$folder" <<'SERVER' &
import pathlib, socket, sys
folder = pathlib.Path(sys.argv[1])
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
listener.settimeout(60)
(folder / "page-port.new").write_text(str(listener.getsockname()[1]))
(folder / "page-port.new").rename(folder / "page-port")
while True:
    try:
        connection, _ = listener.accept()
    except socket.timeout:
        break
    with connection:
        try:
            connection.settimeout(10)
            request = b""
            while b"\r\n\r\n" not in request:
                data = connection.recv(4096)
                if not data:
                    break
                request += data
            page = (folder / "page").read_bytes()
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n"
                               b"Content-Length: %d\r\nConnection: close\r\n\r\n" % len(page) + page)
        except OSError:
            pass
SERVER
pages=$!
for _ in $(seq 100); do [[ -s $folder/page-port ]] && break; sleep 0.1; done
[[ -s $folder/page-port ]] || { echo "the page server did not start"; exit 1; }
page_server="--server=127.0.0.1:$(cat "$folder/page-port")"
# answer NAME BALANCE-LINE BELOW STATUS OUTPUT
answer() {
  printf '%s' "<form></form><td bgcolor='#E4F2F3'>卡号：7<br>$2<br>卡有效截止：2030-12-31</td></tr>" \
    "</table><br><a>返回首页</a>" >"$folder/page"
  expect "$1" "$4" "$5" -- "$page_server" --below "$3" 7
}
answer "a plain balance" "卡内余额：12.34元" 20 0 "card 7: balance 12.34, below 20"
answer "a leading dot" "卡内余额：.50元" 1 0 "card 7: balance 0.50, below 1"
answer "a leading dot, above" "卡内余额：.50元" 0.4 0 ""
answer "thousands separators, above" "卡内余额：12,345.67元" 20 0 ""
answer "thousands separators, below" "卡内余额：12,345.67元" 20000 0 \
  "card 7: balance 12345.67, below 20000"
answer "an ASCII colon and a space" "卡内余额: 8元" 10 0 "card 7: balance 8, below 10"
answer "a negative balance" "卡内余额：-3.00元" 0 0 "card 7: balance -3.00, below 0"
answer "a text after the unit" "卡内余额：5.00元（含押金）" 20 0 "card 7: balance 5.00, below 20"
answer "a date before the amount" "卡内余额：（截至2024-06-01）5.00元" 20 2 \
  "card 7: no balance in the answer: 卡内余额：（截至2024-06-01）5.00元"
answer "a date as the amount" "卡内余额：2024-06-01 5.00元" 20 2 \
  "card 7: no balance in the answer: 卡内余额：2024-06-01 5.00元"
answer "a misplaced separator" "卡内余额：1,23.00元" 20 2 \
  "card 7: no balance in the answer: 卡内余额：1,23.00元"
answer "full-width digits" "卡内余额：１２.３４元" 20 2 \
  "card 7: no balance in the answer: 卡内余额：１２.３４元"
answer "no number" "卡内余额：暂无" 20 2 "card 7: no balance in the answer: 卡内余额：暂无"
answer "a control character and a quote, escaped" $'卡内余额：\e[2J"' 20 2 \
  'card 7: no balance in the answer: 卡内余额：\u001b[2J\"'
answer "no balance line" "余额不详" 20 2 "card 7: no balance in the answer"

# The answers of a stand-in lanxitong-query.
stub=$folder/lanxitong-query
cat >"$stub" <<'STUB'
#!/bin/sh
[ -z "${STUB_ANSWER:-}" ] || printf '%s\n' "$STUB_ANSWER"
[ -z "${STUB_MESSAGE:-}" ] || printf '%s\n' "$STUB_MESSAGE" >&2
exit "${STUB_STATUS:-0}"
STUB
chmod +x "$stub"
# A card number is printed as given, backslashes and all (printf, not echo).
expect "backslashes in a card number" 1 'card 1\033[31m: not found' \
  LANXITONG_QUERY="$stub" STUB_STATUS=1 -- '1\033[31m'
# lanxitong-query's usage error (64) is passed on with its reason.
expect "lanxitong-query's usage error" 64 'card 12a: not a card number: "12a"' \
  LANXITONG_QUERY="$stub" STUB_STATUS=64 STUB_MESSAGE='lanxitong-query: not a card number: "12a"' \
  -- 12a

# The crontab line in the script is one line that cron takes: five time
# fields and a command.
entry=$(sed -n 's/^#   \([0-9*].*low-balance\.sh.*\)$/\1/p' "$script")
if [[ $(printf '%s\n' "$entry" | wc -l) == 1 && $entry =~ ^[0-9*]+\ [0-9*]+\ [0-9*]+\ [0-9*]+\ [0-9*]+\ [^\ ]*/low-balance\.sh\  ]]; then
  echo "ok   the crontab line"
else
  echo "FAIL the crontab line: $entry"
  failures=$((failures + 1))
fi
exit $((failures > 0))
