#!/usr/bin/env bash
# The game's window under a real window manager: on its own Xvfb with
# openbox, the frame (title bar included) must be centred on the screen, the
# window shrunk to fit when it would not, and the close box must end the
# game with exit code 0.
#   window_frame_test.sh GAME RUN_DIR
set -uo pipefail
game=$1 run_dir=$2
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
scratch=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    x_stop
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# One screen size per run: the screen's width and height.
check_on_screen() {
    local sw=$1 sh=$2
    pid=
    x_start_server "$scratch" "${sw}x${sh}" || fail "no X server"
    x_start_wm || fail "no window manager"

    # Under the leak checker, libdbus (which SDL's X11 start-up pulls in)
    # keeps a buffer to the end; it is not the game's.
    printf 'leak:libdbus-1.so\n' >"$scratch/lsan.supp"
    (cd "$run_dir" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LSAN_OPTIONS="suppressions=$scratch/lsan.supp" "$game") &
    pid=$!
    local win
    win=$(x_wait_window '^Saltwhistles v2\.0$') || fail "no game window"
    # The manager frames the window and the game then centres itself by that
    # frame: poll until the frame is where it belongs, however long that takes.
    local left right top bottom x y w h fx fy fw fh ex ey
    placed() {
        read -r left right top bottom <<<"$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //; s/,//gp')"
        [ -n "$bottom" ] || return 1
        local info
        info=$(xwininfo -id "$win" 2>/dev/null) || return 1
        x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
        y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
        w=$(awk '/Width:/ { print $2 }' <<<"$info")
        h=$(awk '/Height:/ { print $2 }' <<<"$info")
        fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
        ex=$(((sw - (fw < sw ? fw : sw)) / 2)) ey=$(((sh - (fh < sh ? fh : sh)) / 2))
        [ "$fx" -eq "$ex" ] && [ "$fy" -eq "$ey" ]
    }
    x_until "$x_deadline" placed
    [ -n "$bottom" ] || fail "openbox never framed the game window"
    [ "$top" -gt 0 ] || fail "openbox gave no title bar"
    # 1:1 where that fits with the frame, else the largest 4:3 that does.
    local ew=1024 eh=768 k
    if [ $((1024 + left + right)) -gt "$sw" ] || [ $((768 + top + bottom)) -gt "$sh" ]; then
        k=$(((sw - left - right) / 4))
        [ $(((sh - top - bottom) / 3)) -lt "$k" ] && k=$(((sh - top - bottom) / 3))
        ew=$((4 * k)) eh=$((3 * k))
    fi
    [ "$w" -eq "$ew" ] && [ "$h" -eq "$eh" ] || fail "client area ${w}x${h}, expected ${ew}x${eh}"
    echo "screen ${sw}x${sh}: frame ${fw}x${fh} at $fx,$fy (centred: $ex,$ey)"
    [ "$fx" -eq "$ex" ] && [ "$fy" -eq "$ey" ] || fail "frame at $fx,$fy, expected $ex,$ey"
    [ "$fy" -ge 0 ] || fail "title bar above the screen"

    # The close box, at the right end of openbox's title bar: a click there
    # makes openbox send WM_DELETE_WINDOW.
    xdotool mousemove $((fx + fw - left - top / 2)) $((fy + top / 2)) click 1
    local rc=
    ended() { ! kill -0 "$pid" 2>/dev/null; }
    x_until "$x_deadline" ended || fail "the game did not end when closed"
    wait "$pid"
    rc=$?
    pid=
    [ "$rc" -eq 0 ] || fail "exit code $rc after closing"
    x_stop
}

check_on_screen 1280 1024
check_on_screen 1024 768
echo "centred by the frame and closed with code 0"
