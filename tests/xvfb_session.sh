# Shared by the test scripts that show a window on a private Xvfb server (sourced, not run).
# The functions use the caller's $work folder; the caller stops the server ($xvfb_pid).

# Ends process $1 (a pid, or nothing) and waits for it.
stop_process() {
    [ -n "$1" ] && kill "$1" 2>/dev/null && wait "$1" 2>/dev/null || true
}

# Ends the editor host $host_pid, which runs until its standard input (held open on fd 4)
# closes.
stop_host() {
    if [ -n "$host_pid" ]; then
        exec 4>&- || true
        wait "$host_pid" 2>/dev/null || true
        host_pid=""
    fi
}

# Stops the server and removes $work: the end of every script's cleanup.
finish_xvfb() {
    stop_process "$xvfb_pid"
    rm -rf "$work"
}

# Starts a private Xvfb server with a screen of $1 (as 1280x1024) and points DISPLAY at it. The
# server picks a free display and writes its number once it accepts connections; on a machine
# busy with builds and other tests that can take many seconds, so it is given a minute.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 600); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
        echo "the private Xvfb server did not start" >&2
        exit 1
    fi
    export DISPLAY=":$(head -n 1 "$work/display")"
}

# Ends the script as skipped (exit 77) when one of the commands $@ is missing.
skip_without() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
    done
}

# The start of a script that drives `brindle edit` on a private server: skips (exit 77) when
# one of the commands $@ is missing, makes $work (BRINDLE_HOME inside it), stops the editor
# $edit_pid and the server on exit, and starts the server with a 1280x1024 screen.
start_editor_session() {
    skip_without "$@"
    work=$(mktemp -d)
    export BRINDLE_HOME=$work/home
    xvfb_pid=""
    edit_pid=""
    trap end_editor_session EXIT
    start_xvfb 1280x1024
}

# Stops the editor $edit_pid (the session goes on).
stop_edit() {
    stop_process "$edit_pid"
    edit_pid=""
}

end_editor_session() {
    stop_edit
    finish_xvfb
}

# Waits until no visible window is named $1; false when one stays.
window_gone() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

# Compares the pixels of window $window with the picture $1, retrying while it repaints; on a
# difference keeps the window's picture as $TMPDIR/$2 and fails. With $3, the top $3 rows are
# left out of the comparison (the top bar, whose undo buttons a picture made without a history
# cannot show).
same_as() {
    local reference=$1 differing="" skip=${3:-0}
    if ((skip > 0)); then
        convert "$1" -crop "+0+$skip" +repage "$work/reference-cut.png"
        reference=$work/reference-cut.png
    fi
    for _ in $(seq 50); do
        import -window "$window" "$work/shot.png"
        if ((skip > 0)); then
            convert "$work/shot.png" -crop "+0+$skip" +repage "$work/shot.png"
        fi
        differing=$(compare -metric AE "$work/shot.png" "$reference" null: 2>&1 || true)
        [ "$differing" = "0" ] && return 0
        sleep 0.1
    done
    echo "the window differs from $(basename "$reference") in $differing pixels" >&2
    cp "$work/shot.png" "${TMPDIR:-/tmp}/$2"
    return 1
}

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

# Starts an editor host (the command and its arguments) whose standard input stays open on fd 4
# until stop_host, its output in $work/out, and waits for the line with which it reports its
# window ("window ID ..."); fails when the host ends first.
launch_host() {
    rm -f "$work/in" "$work/out"
    mkfifo "$work/in"
    "$@" <"$work/in" >"$work/out" &
    host_pid=$!
    exec 4>"$work/in"
    for _ in $(seq 200); do
        grep -q '^window ' "$work/out" 2>/dev/null && return 0
        kill -0 "$host_pid" 2>/dev/null || { echo "the editor host failed" >&2; exit 1; }
        sleep 0.1
    done
}
