#!/usr/bin/env bash
# The controllers window as a user meets it: `brindle edit --controllers` under a private Xvfb
# server, driven with xdotool. The window on the screen must equal the picture `brindle snapshot
# --controllers` paints without a display, before and after choosing another view in its combo
# box; it opens beside the editor; "New" opens the target dialog, and its "Cancel" closes it.
# Usage: controllers_window_xvfb.sh BRINDLE_CLI. Exits 77 (skipped) without Xvfb, xdotool or
# ImageMagick.
set -euo pipefail
cli=$1
source "$(dirname "$0")/../xvfb_session.sh"
start_editor_session Xvfb xdotool import compare

title="Brindle V 1.01:- Controller Map"
"$cli" edit --controllers >/dev/null &
edit_pid=$!

window=$(window_named "$title")
# A window's rectangle on the screen: "LEFT TOP RIGHT BOTTOM".
screen_rect() {
    xdotool getwindowgeometry "$1" | awk '/Position/ { split($2, p, ",") }
        /Geometry/ { split($2, g, "x") } END { print p[1], p[2], p[1] + g[1], p[2] + g[2] }'
}
# Beside the editor (the host's window), not over it, although the command asked for it from
# outside the editor's own events.
read -r el et er eb < <(screen_rect "$(window_named "Brindle V 1.01")")
read -r cl ct cr cb < <(screen_rect "$window")
if ((cl < er && el < cr && ct < eb && et < cb)); then
    echo "the controllers window ($cl,$ct)-($cr,$cb) opened over the editor" >&2
    exit 1
fi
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
if ! window_gone "Map Controller Target..."; then
    echo "the target dialog did not close on Cancel" >&2
    exit 1
fi
same_as "$work/all.png" controllers_window_shot.png
echo "controllers window: as painted headless, in two views; target dialog opened and cancelled"
