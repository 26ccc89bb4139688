#!/usr/bin/env bash
# Keys in the tool windows of `brindle edit --controllers` under a private Xvfb server: Escape
# closes the target dialog ("Map Controller Target..."), Alt+C ("&Cancel") closes it too, and
# Escape closes the controllers window itself.
# Usage: tool_window_keys_xvfb.sh BRINDLE_CLI. Exits 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
cli=$1
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

work=$(mktemp -d)
export BRINDLE_HOME=$work/home
xvfb_pid=""
edit_pid=""
cleanup() {
    stop_process "$edit_pid"
    finish_xvfb
}
trap cleanup EXIT

source "$(dirname "$0")/../xvfb_session.sh"
start_xvfb 1280x1024

# Waits until no visible window is named $1; fails with $2 when one stays.
gone() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    echo "$2" >&2
    exit 1
}

title="Brindle V 1.01:- Controller Map"
dialog_title="Map Controller Target..."
"$cli" edit --controllers >/dev/null &
edit_pid=$!
window=$(window_named "$title")

# Without a window manager the keys go to the window under the pointer.
for keys in Escape alt+c; do
    xdotool mousemove --window "$window" 110 399 click 1 # "New": the target dialog
    dialog=$(window_named "$dialog_title")
    xdotool mousemove --window "$dialog" 200 400 key "$keys"
    gone "$dialog_title" "$keys did not close the target dialog"
done

xdotool mousemove --window "$window" 500 100 key Escape
gone "$title" "Escape did not close the controllers window"
echo "tool windows: Escape and Alt+C close the target dialog, Escape the controllers window"
