#!/usr/bin/env bash
# MIDI learn armed with the mouse: in `brindle edit --log-host` under a private Xvfb server,
# "Menu..." > "Pick MIDI" > "Pick Info" (or "Pick Controller") chosen with clicks, then a click on
# the Reverb "Time" knob opens the parameter details (or the controllers window) and leaves the
# knob's value alone: the host sees no edit.
# Usage: learn_with_mouse_xvfb.sh BRINDLE_CLI. Exits 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
cli=$1
source "$(dirname "$0")/../xvfb_session.sh"
start_editor_session Xvfb xdotool

# The screen position of a window: "X Y".
origin() {
    xdotool getwindowgeometry "$1" | sed -n 's/ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p'
}

# Clicks the row $2 pixels below the top of the menu panel $1 (rows are 18 pixels high,
# separators 8; a row's middle is 11 below its top, the panel's border included).
click_at() {
    read -r x y < <(origin "$1")
    xdotool mousemove $((x + 40)) $((y + $2)) click 1
}

# One learn: choose "Pick MIDI" > row $1 with the mouse, click the "Time" knob, expect the
# window named $2.
learn() {
    "$cli" edit --log-host >"$work/log" 2>&1 &
    edit_pid=$!
    editor=$(window_named "Brindle V 1.01")
    for _ in $(seq 100); do # the editor has opened once it says so
        grep -q "editor 772 x 314" "$work/log" && break
        sleep 0.1
    done
    sleep 0.5
    xdotool mousemove --window "$editor" 253 21 click 1 # "Menu..."
    # "Pick MIDI": below Undo, Redo, the three A/B items, a separator and "Clear All Sub Presets".
    click_at "$(window_named "Brindle menu")" $((11 + 18 * 6 + 8))
    click_at "$(window_named "Brindle menu" 2)" $((11 + 18 * $1))
    sleep 0.3
    xdotool mousemove --window "$editor" 115 232 click 1 # the Reverb "Time" knob
    window_named "$2" >/dev/null
    sleep 0.3
    if grep -E "^(begin-edit|automate|end-edit)" "$work/log"; then
        echo "the click on the knob changed its value after '$2' was armed" >&2
        exit 1
    fi
    stop_edit
}

learn 3 "Parameter Details"               # "Pick Info"
learn 0 "Brindle V 1.01:- Controller Map" # "Pick Controller"
echo "learn with the mouse: Pick Info and Pick Controller open their windows"
