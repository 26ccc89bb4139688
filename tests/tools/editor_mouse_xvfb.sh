#!/usr/bin/env bash
# The editor under the mouse, in `brindle edit --log-host --zoom 100` under a private Xvfb server:
# resting on the Reverb "Time" knob shows a hint window and moving hides it; a wheel notch on
# the knob is one bracketed edit; a double click puts it back to its default; Theme > Zoom >
# 200 % resizes the editor although the command gave it 100 %, and the plug-in menu is then twice
# its size at 100 %.
# Usage: editor_mouse_xvfb.sh BRINDLE_CLI. Exits 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
cli=$1
source "$(dirname "$0")/../xvfb_session.sh"
start_editor_session Xvfb xdotool

fail() {
    echo "$1" >&2
    cat "$work/log" >&2
    exit 1
}

# The host's edit records since the mark $1 (a line count of the log).
edits_since() {
    tail -n "+$(($1 + 1))" "$work/log" | grep -E "^(begin-edit|automate|end-edit)" |
        cut -d' ' -f1,2 | tr '\n' '/' || true
}
mark() {
    wc -l <"$work/log"
}

"$cli" edit --log-host --zoom 100 >"$work/log" 2>&1 &
edit_pid=$!
editor=$(window_named "Brindle V 1.01")
for _ in $(seq 100); do
    grep -q "editor 772 x 314" "$work/log" && break
    sleep 0.1
done
sleep 0.5

# Hints: rest on the knob, then move.
xdotool mousemove --window "$editor" 110 232 sleep 0.1 mousemove --window "$editor" 115 232
window_named "Brindle hint" >/dev/null || fail "no hint after resting on the knob"
xdotool mousemove --window "$editor" 118 234
window_gone "Brindle hint" || fail "the hint stayed when the pointer moved"
window_named "Brindle hint" >/dev/null || fail "no hint after resting on the knob again"

# One wheel notch up: one bracketed edit.
before=$(mark)
xdotool click 4
sleep 0.5
[ "$(edits_since "$before")" = "begin-edit 23/automate 23/end-edit 23/" ] ||
    fail "a wheel notch was not one bracketed edit: $(edits_since "$before")"
window_gone "Brindle hint" || fail "the hint stayed after the wheel"

# A double click: the knob ends at its default (the value the editor opened with), bracketed.
before=$(mark)
xdotool click --repeat 2 --delay 80 1
sleep 0.5
last=$(edits_since "$before")
[[ "$last" == *"begin-edit 23/automate 23/end-edit 23/" ]] || fail "double click: $last"
tail -n "+$((before + 1))" "$work/log" | grep "^automate 23" | tail -n 1 | grep -q " 0.787402 " ||
    fail "a double click did not set the default 0.787402"

# Theme > Zoom > 200 %: rows of 18 pixels below a border of 3, separators 8 high.
row() { echo $((11 + 18 * $1 + 8 * $2)); }
origin() {
    xdotool getwindowgeometry "$1" | sed -n 's/ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p'
}
size() {
    xdotool getwindowgeometry "$1" | sed -n 's/ *Geometry: //p'
}
xdotool mousemove --window "$editor" 253 21 click 1 # "Menu..."
menu=$(window_named "Brindle menu")
plain_menu=$(size "$menu")
read -r x y < <(origin "$menu")
xdotool mousemove $((x + 40)) $((y + $(row 15 2))) # "Theme", below two separators
read -r x y < <(origin "$(window_named "Brindle menu" 2)")
height=$(xdotool getwindowgeometry "$(window_named "Brindle menu" 2)" | sed -n 's/.*Geometry: [0-9]*x//p')
xdotool mousemove $((x + 40)) $((y + height - 12)) # "Zoom", the last item
read -r x y < <(origin "$(window_named "Brindle menu" 3)")
xdotool mousemove $((x + 30)) $((y + $(row 2 0))) click 1 # "200 %"
for _ in $(seq 50); do
    xdotool getwindowgeometry "$editor" | grep -q "Geometry: 1544x628" && break
    sleep 0.1
done
xdotool getwindowgeometry "$editor" | grep -q "Geometry: 1544x628" ||
    fail "Zoom 200 % left the editor at $(xdotool getwindowgeometry "$editor" | grep Geometry)"

# At 200 % the plug-in menu is twice its size at 100 %.
window_gone "Brindle menu" || fail "the menu stayed after a choice"
xdotool mousemove --window "$editor" 506 42 click 1 # "Menu...", zoomed
zoomed_menu=$(size "$(window_named "Brindle menu")")
IFS=x read -r w h <<<"$plain_menu"
[ "$zoomed_menu" = "$((2 * w))x$((2 * h))" ] ||
    fail "the menu at 200 % is $zoomed_menu, at 100 % it was $plain_menu"
xdotool key Escape
window_gone "Brindle menu" || fail "Escape left the menu open"
echo "editor with the mouse: hints, one edit per wheel notch, double click to default, zoom menu"
