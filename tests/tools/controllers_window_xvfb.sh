#!/usr/bin/env bash
# The controllers window as a user meets it: `brindle edit --controllers` under a private Xvfb
# server, driven with xdotool. The window on the screen must equal the picture `brindle snapshot
# --controllers` paints without a display, before and after choosing another view in its combo
# box; "New" opens the target dialog, and its "Cancel" closes it again.
# Usage: controllers_window_xvfb.sh BRINDLE_CLI. Exits 77 (skipped) without Xvfb, xdotool or
# ImageMagick.
set -euo pipefail
cli=$1
for tool in Xvfb xdotool import compare; do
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

title="Brindle V 1.01:- Controller Map"
"$cli" edit --controllers >/dev/null &
edit_pid=$!

window=$(window_named "$title")
"$cli" snapshot --controllers Standard "$work/standard.png" >/dev/null
same_as "$work/standard.png" controllers_window_shot.png

# The view combo box (client 50..200 x 8..28), then "All Mappings", the list's fourth row.
xdotool mousemove --window "$window" 120 18 click 1
sleep 0.2
xdotool mousemove --window "$window" 120 $((28 + 1 + 3 * 16 + 8)) click 1
"$cli" snapshot --controllers All "$work/all.png" >/dev/null
same_as "$work/all.png" controllers_window_shot.png

# "New" (second row of buttons) opens the modal target dialog; "Cancel" closes it.
xdotool mousemove --window "$window" 110 399 click 1
dialog=$(window_named "Map Controller Target...")
xdotool mousemove --window "$dialog" 210 448 click 1
for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^Map Controller Target...\$" >/dev/null 2>&1 || break
    sleep 0.1
done
if xdotool search --onlyvisible --name "^Map Controller Target...\$" >/dev/null 2>&1; then
    echo "the target dialog did not close on Cancel" >&2
    exit 1
fi
same_as "$work/all.png" controllers_window_shot.png
echo "controllers window: as painted headless, in two views; target dialog opened and cancelled"
