# Sourced by the window benchmarks: a private Xvfb (800x600x24) with openbox,
# stopped with everything in $work when the shell exits. Sets DISPLAY,
# XDG_RUNTIME_DIR and work (a temporary folder). Needs xvfb and openbox.
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
# Qt wants a private runtime folder; the one of the user may be missing.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
xvfb_pid="" wm_pid=""
stop_private_display() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop_private_display EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
read -r number <"$work/display"
export DISPLAY=":$number"
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The window manager owns the screen once its selection exists.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
