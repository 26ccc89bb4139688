#!/usr/bin/env bash
# brindle.lv2's editor as LV2 hosts show it, under a private Xvfb server:
# - lv2_editor_host, our own LV2 host with a window, instantiates the X11 UI with ui:parent,
#   instance-access, ui:resize, ui:touch and ui:idleInterface: the window must equal the picture
#   `brindle snapshot` paints of the VST 2.x build without a display, and a click on the
#   "FX Enabled" switch must reach the host as a port write of 1 inside a touch gesture and show
#   as the snapshot with the switch on; the same without instance-access (the editor on an
#   instance of its own), where a port the host sets (FxPower on) shows in the editor too;
# - jalv (jalv.gtk3 on a JACK2 server of its own with the dummy driver) shows the same picture.
# Usage: lv2_editor_xvfb.sh BRINDLE_CLI BRINDLE_SO BUNDLE LV2_EDITOR_HOST. Exits 77 (skipped)
# without Xvfb, xdotool or ImageMagick; the jalv part is skipped without jalv.gtk3, jackd or
# xwininfo.
set -euo pipefail
cli=$1
so=$2
bundle=$(realpath "$3")
host=$4
runtime=$(dirname "$0")/with_plugin_runtime.sh
for tool in Xvfb xdotool import compare convert; do
    command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

work=$(mktemp -d)
export BRINDLE_HOME=$work/home
xvfb_pid=""
host_pid=""
jack_pid=""
jalv_pid=""
cleanup() {
    stop_host
    stop_process "$jalv_pid"
    stop_process "$jack_pid"
    finish_xvfb
}
trap cleanup EXIT

source "$(dirname "$0")/../xvfb_session.sh"
start_xvfb 1600x1024

"$cli" snapshot --plugin "$so" "$work/editor.png" >/dev/null
"$cli" snapshot --plugin "$so" --set FxPower=On "$work/on.png" >/dev/null

# Our host, with the options given; its standard input stays open on fd 4 until stop_host.
# Waits for the window: its id in $window.
start_host() {
    launch_host "$host" "$bundle" "$@"
    local size
    read -r _ window _ size <"$work/out"
    echo "lv2_editor_host $*: window $window, $size"
    [ "$size" = "$(identify -format '%wx%h' "$work/editor.png")" ] ||
        { echo "the UI asked for $size, not the snapshot's size" >&2; exit 1; }
}

# The "FX Enabled" switch is where the editor with it on differs from the editor with it off.
compare "$work/editor.png" "$work/on.png" -compose src -highlight-color white \
    -lowlight-color black "$work/diff.png" || true
read -r w h x y < <(convert "$work/diff.png" -trim -format '%w %h %X %Y\n' info:)
# The switch's port: its index in the plug-in's Turtle.
port=$(awk '/lv2:index/ {index_ = $2} /lv2:symbol "fxpower"/ {print index_; exit}' "$bundle/brindle.ttl")

# A click on the switch: a write of 1 to its port inside a touch gesture, and the editor shows
# it on (below the top bar: after the click its "Undo" button is no longer greyed).
click_switch_on() {
    xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) click 1
    for _ in $(seq 100); do
        grep -q "^touch $port 0\$" "$work/out" && break
        sleep 0.1
    done
    local sent
    sent=$(grep -E "^(touch|write) $port( |\$)" "$work/out" | tr '\n' ';')
    if [ "$sent" != "touch $port 1;write $port 1;touch $port 0;" ]; then
        echo "the click sent '$sent', expected a write of 1 to port $port inside a touch gesture" >&2
        exit 1
    fi
    same_as "$work/on.png" lv2_editor_shot.png 32
}

# With instance-access: the editor shows the instance itself.
start_host
same_as "$work/editor.png" lv2_editor_shot.png
click_switch_on
stop_host
echo "lv2_editor_host: equal to the snapshot; a click wrote 1 to port $port inside a touch"

# Without: the editor runs on an instance of its own that follows the host's port values.
start_host --own-instance
same_as "$work/editor.png" lv2_editor_shot.png
click_switch_on
stop_host
start_host --own-instance --set fxpower=1
same_as "$work/on.png" lv2_editor_shot.png 32
stop_host
echo "lv2_editor_host --own-instance: the editor follows the ports and writes its edits to them"

# jalv with its GTK window and a JACK server of its own (the dummy driver, no sound card).
for tool in jalv.gtk3 jackd xwininfo; do
    command -v "$tool" >/dev/null || { echo "no $tool: the jalv part is skipped"; exit 0; }
done
# jalv asks JACK to recompute latencies from its process callback when a plug-in's latency port
# changes; JACK1 (jackd 0.x) answers with a latency callback to that same blocked thread and
# drops the client after its timeout. JACK2 serves it.
if jackd --version 2>&1 | grep -q '^jackd version 0\.'; then
    echo "JACK1's jackd: the jalv part is skipped (jalv's latency update deadlocks there)"
    exit 0
fi
# jalv.gtk3 with the sanitizers' run-time preloaded never gets as far as loading the plug-in
# under JACK2 (seen with Debian's jackd2 1.9.21: no output, no window, after 45 s); the release
# bundle runs and shows the editor there.
if ldd "$bundle/brindle.so" | grep -q 'libasan'; then
    echo "a sanitized build: the jalv part is skipped (jalv does not start with the sanitizers)"
    exit 0
fi
mkdir "$work/lv2"
ln -s "$bundle" "$work/lv2/brindle.lv2"
export LV2_PATH=$work/lv2
export JACK_DEFAULT_SERVER=brindle_lv2_test_$$
export BRINDLE_HOME=$work/jalv_home

jackd --no-realtime -t 10000 -d dummy -r 48000 -p 1024 >"$work/jackd.log" 2>&1 &
jack_pid=$!
sleep 2
"$runtime" "$bundle/brindle.so" jalv.gtk3 -n brindle_test urn:zentrope:brindle >"$work/jalv.log" 2>&1 &
jalv_pid=$!
# The editor: the window of the snapshot's size inside jalv's window.
size=$(identify -format '%wx%h' "$work/editor.png")
window=""
for _ in $(seq 200); do
    window=$(xwininfo -root -tree 2>/dev/null | awk -v s="${size}+0+0" 'index($0, s) && /has no name/ {print $1; exit}')
    [ -n "$window" ] && break
    kill -0 "$jalv_pid" 2>/dev/null ||
        { grep -v " = " "$work/jalv.log" "$work/jackd.log" >&2; echo "jalv failed" >&2; exit 1; }
    sleep 0.1
done
[ -n "$window" ] || { cat "$work/jalv.log" >&2; echo "jalv shows no editor" >&2; exit 1; }
same_as "$work/editor.png" lv2_jalv_shot.png
echo "jalv: the editor equals the snapshot"
