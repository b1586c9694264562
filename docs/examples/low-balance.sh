#!/bin/sh
# Warns of 澜溪通 fare cards whose balance is low, for cron. Prints one line
# for each card whose balance is under the threshold and for each card that
# could not be queried; nothing when all is well. Cron mails what a job
# prints, so a low balance and a failure both reach the user.
#
#   low-balance.sh [--below AMOUNT] [--server HOST[:PORT]] CARD-NUMBER...
#
#   --below AMOUNT         the threshold, in yuan (default 20)
#   --server HOST[:PORT]   passed to lanxitong-query
#
# Exit status, the worst of the cards': 0 every card was queried (low
# balances included), 1 a card was not found, 2 a query failed (the server
# could not be reached or answered with an error, or its answer held no
# balance), 64 a wrong command line.
#
# Copy it to ~/bin (the package puts it in /usr/share/doc/lanxitong/examples/)
# and add a crontab line (crontab -e), here for every morning at 8:
#
#   0 8 * * * $HOME/bin/low-balance.sh --below 20 10000001 10000002
#
# LANXITONG_QUERY names the lanxitong-query to run (default: the one on PATH;
# cron's PATH is /usr/bin:/bin, so a copy installed elsewhere is named here).
set -u

program=low-balance.sh
query=${LANXITONG_QUERY:-lanxitong-query}
below=20
server=

usage() {
  echo "$program: $1" >&2
  echo "usage: $program [--below AMOUNT] [--server HOST[:PORT]] CARD-NUMBER..." >&2
  exit 64
}

while [ $# -gt 0 ]; do
  case $1 in
    --below) [ $# -ge 2 ] || usage "--below needs an amount"; below=$2; shift 2 ;;
    --below=*) below=${1#--below=}; shift ;;
    --server) [ $# -ge 2 ] || usage "--server needs HOST[:PORT]"; server=$2; shift 2 ;;
    --server=*) server=${1#--server=}; shift ;;
    --) shift; break ;;
    -?*) usage "unknown option $1" ;;
    *) break ;;
  esac
done
case $below in
  '' | *[!0-9.]* | *.*.* | .) usage "not an amount: $below" ;;
esac
[ $# -gt 0 ] || usage "no card number"

status=0
worse() { [ "$1" -gt "$status" ] && status=$1; }

for card in "$@"; do
  if [ -n "$server" ]; then
    answer=$("$query" --server "$server" -- "$card" 2>&1)
  else
    answer=$("$query" -- "$card" 2>&1)
  fi
  result=$?
  case $result in
    0)
      # The line "卡内余额：12.34元": the first number after the label.
      balance=$(printf '%s\n' "$answer" |
        sed -n 's/^卡内余额[^0-9-]*\(-\{0,1\}[0-9][0-9]*\(\.[0-9]*\)\{0,1\}\).*/\1/p' | head -n 1)
      if [ -z "$balance" ]; then
        echo "card $card: no balance in the answer"
        worse 2
      elif awk -v b="$balance" -v t="$below" 'BEGIN { exit !(b + 0 < t + 0) }'; then
        echo "card $card: balance $balance, below $below"
      fi
      ;;
    1)
      echo "card $card: not found"
      worse 1
      ;;
    *)
      # lanxitong-query's own message says why, one line.
      why=$(printf '%s\n' "$answer" | tail -n 1)
      echo "card $card: ${why#lanxitong-query: }"
      worse 2
      ;;
  esac
done
exit "$status"
