#!/usr/bin/env bash
# Peak resident memory of one lanxitong-query run, text and --json, on the
# largest result page the exchange accepts (16 MiB), against a loopback server
# that this script starts and stops.
#
#   bench/cli_memory.sh BUILD-DIR [PATTERN]
#
# PATTERN is repeated to fill the card's record (default: CR LF ":", a line
# with an empty label and value every three bytes, the most JSON per byte of
# record). Prints one line per mode: the peak in MB as /usr/bin/time -v
# reports it.
set -euo pipefail
build=${1:?usage: bench/cli_memory.sh BUILD-DIR [PATTERN]}
pattern=${2:-$'\r\n:'}
program=$build/cli/lanxitong-query
folder=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$folder"' EXIT

# The page: the record between its markers, the whole body 16 MiB.
python3 - "$folder/page" "$pattern" <<'PY'
import sys
head = "<form></form><td bgcolor='#E4F2F3'>".encode()
tail = "</td></tr></table><br><a>返回首页</a>".encode()
pattern = sys.argv[2].encode()
room = (16 << 20) - len(head) - len(tail)
record = (pattern * (room // len(pattern) + 1))[:room - room % len(pattern)]
open(sys.argv[1], "wb").write(head + record + tail)
PY

# A loopback server that answers every request with the page, on a free port.
python3 - "$folder/page" "$folder/port" <<'PY' &
import socket, sys, threading
page = open(sys.argv[1], "rb").read()
reply = (b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n"
         b"Content-Length: %d\r\nConnection: close\r\n\r\n" % len(page)) + page
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(4)
open(sys.argv[2] + ".tmp", "w").write(str(listener.getsockname()[1]))
import os; os.rename(sys.argv[2] + ".tmp", sys.argv[2])
listener.settimeout(600)  # stops by itself when nobody asks for ten minutes
def serve(connection):
    with connection:
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = connection.recv(4096)
            if not chunk: return
            data += chunk
        connection.sendall(reply)
while True:
    try: connection, _ = listener.accept()
    except socket.timeout: break
    threading.Thread(target=serve, args=(connection,)).start()
PY
server=$!
for _ in $(seq 100); do [[ -s $folder/port ]] && break; sleep 0.1; done
port=$(cat "$folder/port")

for mode in text json; do
  options=(--server "127.0.0.1:$port")
  [[ $mode == json ]] && options+=(--json)
  /usr/bin/time -v "$program" "${options[@]}" 1 >/dev/null 2>"$folder/time" || true
  kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$folder/time")
  printf '%-5s peak %d MB\n' "$mode" $((kb / 1000))
done
