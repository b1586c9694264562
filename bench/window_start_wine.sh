#!/usr/bin/env bash
# Start-up cost of the Windows build's window program against a bare Qt window
# cross-built with the same Qt, both under Wine: the same measure as
# window_start.sh, on a private Xvfb with openbox.
#
# Usage: bench/window_start_wine.sh BUILD_DIR WINDOWS_BUILD_DIR [--runs N]
#   BUILD_DIR          a build of this system with the measurer (window_start)
#   WINDOWS_BUILD_DIR  scripts/windows's build (build/windows): its portable
#                      zip in dist/ and bin/window_start_floor.exe
# Both programs run from one unpacked portable folder, so that they load the
# same Qt DLLs and plugins; each is started through `wine`, whose process is
# the one measured (the Wine server, shared by both, runs before the first
# start and is not counted). Needs xvfb, openbox, x11-utils, wine and unzip.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR WINDOWS_BUILD_DIR [--runs N]" >&2; exit 2; }
build=$(cd "$1" && pwd) || { echo "window_start_wine: no build folder $1" >&2; exit 2; }
windows=$(cd "$2" && pwd) || { echo "window_start_wine: no build folder $2" >&2; exit 2; }
shift 2
zips=("$windows"/dist/lanxitong-*-windows-x64.zip)
floor=$windows/bin/window_start_floor.exe
[ -f "${zips[0]}" ] || { echo "window_start_wine: no portable zip in $windows/dist (scripts/windows)" >&2; exit 2; }
[ -f "$floor" ] || { echo "window_start_wine: no $floor (scripts/windows)" >&2; exit 2; }
for tool in wine unzip; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is not installed" >&2; exit 2; }
done

. "$(dirname "$0")/private_display.sh"
. "$(dirname "$0")/../scripts/windows-wine"
lanxitong_wine_prefix "$work/wine"
# Both the Wine server and the display end with this script.
trap 'wineserver -k 2>/dev/null || true; stop_private_display' EXIT

unzip -q "${zips[0]}" -d "$work/portable"
program=$(dirname "$(find "$work/portable" -name lanxitong.exe | head -n 1)")
cp "$floor" "$program/"
for name in lanxitong window_start_floor; do
  printf '#!/bin/sh\nexec wine %q\n' "$program/$name.exe" >"$work/$name"
  chmod +x "$work/$name"
done
"$build/bench/window_start" "$@" "$work/lanxitong" "$work/window_start_floor"
