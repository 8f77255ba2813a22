#!/usr/bin/env bash
# The game's window under a real window manager: on its own Xvfb with
# openbox, the frame (title bar included) must be centred on the screen, the
# window shrunk to fit when it would not, and the close box must end the
# game with exit code 0.
#   window_frame_test.sh GAME RUN_DIR
set -uo pipefail
game=$1 run_dir=$2
scratch=$(mktemp -d)
xvfb= wm= pid=
cleanup() {
    for p in $pid $wm $xvfb; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# One screen size per run: the screen's width and height.
check_on_screen() {
    local sw=$1 sh=$2
    pid= wm= xvfb=
    rm -f "$scratch/display"
    Xvfb -displayfd 3 -screen 0 "${sw}x${sh}x24" -nolisten tcp 3>"$scratch/display" 2>/dev/null &
    xvfb=$!
    local i
    for i in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
    [ -s "$scratch/display" ] || fail "Xvfb did not start"
    export DISPLAY=:$(cat "$scratch/display")
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    for i in $(seq 50); do grep -q 'window id' <<<"$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" && break; sleep 0.1; done
    grep -q 'window id' <<<"$(xprop -root _NET_SUPPORTING_WM_CHECK)" || fail "openbox did not start"

    # Under the leak checker, libdbus (which SDL's X11 start-up pulls in)
    # keeps a buffer to the end; it is not the game's.
    printf 'leak:libdbus-1.so\n' >"$scratch/lsan.supp"
    (cd "$run_dir" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LSAN_OPTIONS="suppressions=$scratch/lsan.supp" "$game") &
    pid=$!
    local win=
    for i in $(seq 50); do
        win=$(xdotool search --name '^Saltwhistles v2\.0$' 2>/dev/null | head -1)
        [ -n "$win" ] && grep -q '=' <<<"$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null)" && break
        sleep 0.1
    done
    [ -n "$win" ] || fail "no game window"
    # Give the game its first moments to place itself, as a player would see it.
    sleep 1
    local extents left right top bottom x y w h
    extents=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r left right top bottom <<<"$extents"
    x=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ { print $4 }')
    y=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/ { print $4 }')
    w=$(xwininfo -id "$win" | awk '/Width:/ { print $2 }')
    h=$(xwininfo -id "$win" | awk '/Height:/ { print $2 }')
    [ "$top" -gt 0 ] || fail "openbox gave no title bar"
    # 1:1 where that fits with the frame, else the largest 4:3 that does.
    local ew=1024 eh=768 k
    if [ $((1024 + left + right)) -gt "$sw" ] || [ $((768 + top + bottom)) -gt "$sh" ]; then
        k=$(((sw - left - right) / 4))
        [ $(((sh - top - bottom) / 3)) -lt "$k" ] && k=$(((sh - top - bottom) / 3))
        ew=$((4 * k)) eh=$((3 * k))
    fi
    [ "$w" -eq "$ew" ] && [ "$h" -eq "$eh" ] || fail "client area ${w}x${h}, expected ${ew}x${eh}"
    local fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
    local ex=$(((sw - (fw < sw ? fw : sw)) / 2)) ey=$(((sh - (fh < sh ? fh : sh)) / 2))
    echo "screen ${sw}x${sh}: frame ${fw}x${fh} at $fx,$fy (centred: $ex,$ey)"
    [ "$fx" -eq "$ex" ] && [ "$fy" -eq "$ey" ] || fail "frame at $fx,$fy, expected $ex,$ey"
    [ "$fy" -ge 0 ] || fail "title bar above the screen"

    # The close box, at the right end of openbox's title bar: a click there
    # makes openbox send WM_DELETE_WINDOW.
    xdotool mousemove $((fx + fw - left - top / 2)) $((fy + top / 2)) click 1
    local rc=
    for i in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "the game did not end when closed"
    wait "$pid"
    rc=$?
    pid=
    [ "$rc" -eq 0 ] || fail "exit code $rc after closing"
    kill "$wm" "$xvfb" 2>/dev/null
    wait "$wm" "$xvfb" 2>/dev/null
    wm= xvfb=
}

check_on_screen 1280 1024
check_on_screen 1024 768
echo "centred by the frame and closed with code 0"
