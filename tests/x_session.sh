# shellcheck shell=bash
# An X server and window manager of a test's own (sourced, not run). A loaded
# CI machine may take many seconds to start either, so every wait polls the
# real condition against a generous deadline instead of sleeping a fixed time.
#
#   x_start_server SCRATCH WxH   Xvfb on a display it picks; sets DISPLAY, x_server_pid
#   x_start_wm                   openbox, ready once its check window is up; x_wm_pid
#   x_wait_window TITLE_REGEX    prints the id of the first visible window so named
#   x_stop                       ends the window manager and the server
# Each returns non-zero, with the reason on stderr, when its deadline passes.

x_deadline=${SW_X_DEADLINE:-90} # seconds
x_server_pid="" x_wm_pid=""

# x_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds.
x_until() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.1
    done
}

x_start_server() {
    local scratch=$1 size=$2
    rm -f "$scratch/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -br -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
    x_server_pid=$!
    # The server writes its display number once it accepts clients.
    if ! x_until "$x_deadline" test -s "$scratch/display"; then
        echo "Xvfb did not start within ${x_deadline} s: $(cat "$scratch/xvfb.log")" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$scratch/display")"
}

# The manager is ready when the root's _NET_SUPPORTING_WM_CHECK names a window
# that exists and names itself the same way.
x_wm_ready() {
    local id
    id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$id" ] && xprop -id "$id" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id # $id"
}

x_wm_alive() { kill -0 "$x_wm_pid" 2>/dev/null; }
x_wm_ready_or_dead() { x_wm_ready || ! x_wm_alive; }

x_start_wm() {
    local attempt
    for attempt in 1 2; do
        openbox --sm-disable >/dev/null 2>&1 &
        x_wm_pid=$!
        x_until "$x_deadline" x_wm_ready_or_dead
        x_wm_ready && return 0
        # It can exit early when the server was still busy; once more.
        x_wm_alive || { wait "$x_wm_pid" 2>/dev/null; continue; }
        break
    done
    echo "openbox was not ready within ${x_deadline} s (attempt $attempt)" >&2
    return 1
}

x_wait_window() {
    local id=""
    x_found() { id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [ -n "$id" ]; }
    if ! x_until "$x_deadline" x_found "$1"; then
        echo "no window named $1 within ${x_deadline} s" >&2
        return 1
    fi
    echo "$id"
}

x_stop() {
    local p
    for p in $x_wm_pid $x_server_pid; do kill "$p" 2>/dev/null; done
    for p in $x_wm_pid $x_server_pid; do wait "$p" 2>/dev/null; done
    x_wm_pid="" x_server_pid=""
}
