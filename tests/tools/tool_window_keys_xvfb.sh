#!/usr/bin/env bash
# Keys in the tool windows of `brindle edit --controllers` under a private Xvfb server: Escape
# closes the target dialog ("Map Controller Target..."), Alt+C ("&Cancel") closes it too, and
# Escape closes the controllers window itself.
# Usage: tool_window_keys_xvfb.sh BRINDLE_CLI. Exits 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
cli=$1
source "$(dirname "$0")/../xvfb_session.sh"
start_editor_session Xvfb xdotool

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
    window_gone "$dialog_title" || { echo "$keys did not close the target dialog" >&2; exit 1; }
done

xdotool mousemove --window "$window" 500 100 key Escape
window_gone "$title" || { echo "Escape did not close the controllers window" >&2; exit 1; }
echo "tool windows: Escape and Alt+C close the target dialog, Escape the controllers window"
