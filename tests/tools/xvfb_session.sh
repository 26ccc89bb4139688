# Sourced by the scripts that drive `brindle edit` under a private Xvfb server. Needs $work (a
# temporary folder, removed on exit). Starts the server (it picks a free display and writes its
# number once it accepts connections) and points DISPLAY at it; on exit stops the command started
# into $edit_pid and the server.
edit_pid=""
xvfb_pid=""
stop_edit() {
    [ -n "$edit_pid" ] && kill "$edit_pid" 2>/dev/null && wait "$edit_pid" 2>/dev/null || true
    edit_pid=""
}
xvfb_cleanup() {
    stop_edit
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap xvfb_cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
export DISPLAY=":$(head -n 1 "$work/display")"

# Waits until COUNT (default 1) windows named $1 are shown; prints the newest one's id.
window_named() {
    local count=${2:-1} ids
    for _ in $(seq 200); do
        ids=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)
        if [ "$(echo "$ids" | grep -c .)" -ge "$count" ]; then
            echo "$ids" | tail -n 1
            return 0
        fi
        sleep 0.1
    done
    echo "no window named '$1'" >&2
    return 1
}
