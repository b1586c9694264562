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
# balance it could read), 64 a wrong command line (this script's, or a card
# number lanxitong-query refused).
#
# Copy it to ~/bin (the package puts it in /usr/share/doc/lanxitong/examples/)
# and add a crontab line (crontab -e), here for every morning at 8:
#
#   0 8 * * * $HOME/bin/low-balance.sh --below 20 10000001 10000002
#
# The balance is the "balance" member of lanxitong-query --json, which reads
# it from the page; nothing here reads a number out of the page's text, and
# the script works alike in every locale, cron's own (none: C) included. It
# needs only sh, sed and awk.
#
# LANXITONG_QUERY names the lanxitong-query to run (default: the one on PATH;
# cron's PATH is /usr/bin:/bin, so a copy installed elsewhere is named here).
set -u

program=low-balance.sh
query=${LANXITONG_QUERY:-lanxitong-query}
below=20
server=

usage() {
  printf '%s: %s\n' "$program" "$1" >&2
  printf 'usage: %s [--below AMOUNT] [--server HOST[:PORT]] CARD-NUMBER...\n' "$program" >&2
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

# A member of lanxitong-query's JSON object: the text of the string after
# PREFIX (the member's name with its quotes, colon and opening quote) up to
# its closing quote, JSON's escapes kept as they are (so that no control
# character reaches the mail); nothing when the object has no such member.
# Inside a JSON string every quote is escaped (\"), so PREFIX is found only
# where the member is.
member() {
  case $answer in
    *"$1"*) ;;
    *) return ;;
  esac
  printf '%s\n' "${answer#*"$1"}" | sed -E 's/^(([^"\\]|\\.)*)".*/\1/'
}

for card in "$@"; do
  if [ -n "$server" ]; then
    answer=$("$query" --json --server "$server" -- "$card" 2>&1)
  else
    answer=$("$query" --json -- "$card" 2>&1)
  fi
  result=$?
  case $result in
    0)
      # lanxitong-query reads the balance from the page: "balance" is a
      # plain decimal number ("12.34"; "0.50" for .50元, "12345.67" for
      # 12,345.67元, "-3.00") or null when the value after 卡内余额 is no
      # such number, which is said with that value.
      balance=$(member '"balance":"')
      if [ -n "$balance" ]; then
        # awk in the C locale reads a decimal point whatever the user's locale.
        if LC_ALL=C awk -v b="$balance" -v t="$below" 'BEGIN { exit !(b + 0 < t + 0) }'; then
          printf 'card %s: balance %s, below %s\n' "$card" "$balance" "$below"
        fi
      else
        case $answer in
          *'{"label":"卡内余额","value":"'*)
            printf 'card %s: no balance in the answer: 卡内余额：%s\n' "$card" \
              "$(member '{"label":"卡内余额","value":"')"
            ;;
          *) printf 'card %s: no balance in the answer\n' "$card" ;;
        esac
        worse 2
      fi
      ;;
    1)
      printf 'card %s: not found\n' "$card"
      worse 1
      ;;
    64)
      # lanxitong-query refused its command line (a card number it cannot
      # send): its message, and the same status.
      why=$(printf '%s\n' "$answer" | sed -n '/^lanxitong-query: /{p;q;}')
      [ -n "$why" ] || why=$(printf '%s\n' "$answer" | sed -n '/./{p;q;}')
      printf 'card %s: %s\n' "$card" "${why#lanxitong-query: }"
      worse 64
      ;;
    *)
      # The JSON object's "failure" says why; without one (lanxitong-query
      # could not run, or could not write), its own last line does.
      why=$(member '"message":"')
      if [ -n "$why" ]; then
        printf 'card %s: the query failed: %s\n' "$card" "$why"
      else
        why=$(printf '%s\n' "$answer" | tail -n 1)
        printf 'card %s: %s\n' "$card" "${why#lanxitong-query: }"
      fi
      worse 2
      ;;
  esac
done
exit "$status"
