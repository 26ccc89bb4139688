#!/usr/bin/env bash
# brindle.clap's editor as a CLAP host shows it: our own CLAP host with a window
# (clap_editor_host) embeds it through the gui extension under a private Xvfb server, at the
# editor's zoom steps (100, 150 and 200 %, set through gui.adjust_size and gui.set_size), and
# runs its idle through the timer and the display connection's descriptor the plug-in
# registers. The window must equal the picture `brindle snapshot` paints of the VST 2.x build
# without a display; a click on the "FX Enabled" switch must reach the host as a gesture (begin,
# value, end) and show as the snapshot with the switch on.
# Usage: clap_editor_xvfb.sh BRINDLE_CLI BRINDLE_SO BRINDLE_CLAP CLAP_EDITOR_HOST. Exits 77
# (skipped) without Xvfb, xdotool or ImageMagick.
set -euo pipefail
cli=$1
so=$2
clap=$3
host=$4
for tool in Xvfb xdotool import compare convert; do
    command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

work=$(mktemp -d)
export BRINDLE_HOME=$work/home
xvfb_pid=""
host_pid=""
cleanup() {
    stop_host
    finish_xvfb
}
trap cleanup EXIT

source "$(dirname "$0")/../xvfb_session.sh"
start_xvfb 1600x1024

# Starts the host at zoom $1; its standard input stays open on fd 4 until stop_host.
start_host() {
    launch_host "$host" "$clap" "$1"
    read -r _ window _ size _ timers _ fds <"$work/out"
    echo "zoom $1: window $window, $size, $timers timer(s), $fds watched descriptor(s)"
    if [ "$timers" -lt 1 ] || [ "$fds" -lt 1 ]; then
        echo "the plug-in registered no timer or no descriptor for its editor's idle" >&2
        exit 1
    fi
}

for zoom in 100 150 200; do
    "$cli" snapshot --plugin "$so" --zoom "$zoom" "$work/editor$zoom.png" >/dev/null
    start_host "$zoom"
    same_as "$work/editor$zoom.png" clap_editor_shot.png
    stop_host
done

# The "FX Enabled" switch is where the editor with it on differs from the editor with it off.
"$cli" snapshot --plugin "$so" --set FxPower=On "$work/on.png" >/dev/null
compare "$work/editor100.png" "$work/on.png" -compose src -highlight-color white \
    -lowlight-color black "$work/diff.png" || true
read -r w h x y < <(convert "$work/diff.png" -trim -format '%w %h %X %Y\n' info:)
start_host 100
xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) click 1
power=$("$cli" params --plugin "$so" FxPower | head -n 1 | sed 's/.*parameter \([0-9]*\).*/\1/')
for _ in $(seq 100); do
    grep -q "^end $power\$" "$work/out" && break
    sleep 0.1
done
sent=$(grep -E "^(begin|value|end) $power( |\$)" "$work/out" | tr '\n' ';')
if [ "$sent" != "begin $power;value $power 1;end $power;" ]; then
    echo "the click sent '$sent', expected a gesture around the value 1 of parameter $power" >&2
    exit 1
fi
# Below the top bar: after the click its "Undo" button is no longer greyed.
same_as "$work/on.png" clap_editor_shot.png 32
stop_host
echo "CLAP editor: equal to the snapshot at 100, 150 and 200 %; a click sent begin, value 1, end"
