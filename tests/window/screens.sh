#!/usr/bin/env bash
# The game on screens of several sizes, each an Xvfb of its own with openbox:
# the start window fits, F11 and Alt+Return cover the screen and come back,
# whole-number scales are exact blocks, bars are black, clicks land on scaled
# buttons, the choice outlives the run, and a 2x display keeps text in place.
#
#   screens.sh GAME WINDOW_X SCREENS_X RUN_DIR SCRATCH
#
# Everything is waited for by polling what can be seen, with deadlines of a
# minute or more: CI machines are slow and loaded.
set -uo pipefail
game=$1 wx=$2 sx=$3 run=$4 scratch=$5
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0"

xvfb="" wm="" game_pid="" screen_w=0 screen_h=0
cleanup() {
    for p in $game_pid $wm $xvfb; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in "$scratch"/*/game.log "$scratch"/xvfb.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}
step() { echo "-- $*"; }

# poll SECONDS COMMAND...: true as soon as COMMAND is.
poll() {
    local until=$((SECONDS + $1))
    shift
    while ! "$@"; do
        [ "$SECONDS" -ge "$until" ] && return 1
        sleep 0.1
    done
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start_openbox() {
    openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
    wm=$!
}

# start_x WIDTH HEIGHT [DPI]: a server that picks its own display number,
# and openbox on it, restarted once should it die before it is up.
start_x() {
    screen_w=$1 screen_h=$2
    local dpi=${3:-96}
    rm -f "$scratch/display"
    Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -dpi "$dpi" -nolisten tcp 3>"$scratch/display" \
        >"$scratch/xvfb.log" 2>&1 &
    xvfb=$!
    poll 60 test -s "$scratch/display" || fail "Xvfb did not give its display"
    export DISPLAY=":$(head -n1 "$scratch/display")"
    start_openbox
    local restarted=0 until=$((SECONDS + 90))
    until wm_running; do
        if ! kill -0 "$wm" 2>/dev/null && [ "$restarted" = 0 ]; then
            restarted=1
            start_openbox
        fi
        [ "$SECONDS" -ge "$until" ] && fail "openbox did not start: $(cat "$scratch/openbox.log")"
        sleep 0.1
    done
}

stop_x() {
    kill "$wm" "$xvfb" 2>/dev/null
    wait "$wm" "$xvfb" 2>/dev/null
    wm="" xvfb=""
}

# --- the game -------------------------------------------------------------------
folder="" win="" game_env=""
win_x=0 win_y=0 win_w=0 win_h=0
frame_l=0 frame_r=0 frame_t=0 frame_b=0

# new_folder NAME: a run folder holding the assets, no settings file.
new_folder() {
    folder="$scratch/$1"
    mkdir -p "$folder"
    for asset in GRAPHICS SOUNDS Treamd.ttf; do
        [ -e "$run/$asset" ] && ln -sfn "$run/$asset" "$folder/$asset"
    done
}

find_window() {
    win=$(xdotool search --onlyvisible --name '^Saltwhistles v2\.0$' 2>/dev/null | head -n1)
    [ -n "$win" ] && xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}

# start_game [ARGS...]: the game in $folder; waits for its window.
start_game() {
    (cd "$folder" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy $game_env "$game" "$@") >"$folder/game.log" 2>&1 &
    game_pid=$!
    poll 90 find_window || fail "no window titled \"Saltwhistles v2.0\" appeared"
    timeout 60 xdotool windowactivate --sync "$win" >/dev/null 2>&1 || xdotool windowfocus "$win" 2>/dev/null || true
}

geometry() {
    local info
    info=$(xwininfo -id "$win" 2>/dev/null) || return 1
    win_x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
    win_y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
    win_w=$(awk '/Width:/ { print $2 }' <<<"$info")
    win_h=$(awk '/Height:/ { print $2 }' <<<"$info")
    read -r frame_l frame_r frame_t frame_b < <(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
}

# The client area is W x H at X,Y (X and Y optional) and has stayed so for a
# moment: the window manager and the game both settle.
is_geometry() {
    geometry || return 1
    [ "$win_w" = "$1" ] && [ "$win_h" = "$2" ] || return 1
    [ -z "${3:-}" ] || { [ "$win_x" = "$3" ] && [ "$win_y" = "$4" ]; }
}
wait_geometry() {
    poll 60 is_geometry "$@" || fail "the window is ${win_w}x$win_h at $win_x,$win_y, not $1x$2${3:+ at $3,$4}"
}

# The game polls the keyboard once a frame: keys are held a while.
key() {
    xdotool keydown "$1"
    sleep 0.15
    xdotool keyup "$1"
    sleep 0.05
}
alt_return() {
    xdotool keydown alt
    sleep 0.05
    key Return
    xdotool keyup alt
}

shot() { "$wx" shot "$folder/$1.png" || fail "no screenshot"; }
count_colour() { "$wx" find "$folder/$1.png" "$2" "$3" "$4"; }

# has_colour NAME R G B MIN: a fresh screenshot with at least MIN such pixels.
has_colour() {
    local n
    shot "$1"
    read -r n _ < <(count_colour "$1" "$2" "$3" "$4")
    [ "$n" -ge "$5" ]
}
lacks_colour() {
    local n
    shot "$1"
    read -r n _ < <(count_colour "$1" "$2" "$3" "$4")
    [ "$n" -eq 0 ]
}

# The autosave notice's pale pink box.
wait_notice() { poll 90 has_colour "$1" 255 200 200 50000 || fail "$1: no notice box on screen"; }

# The notice box's centre in screen coordinates.
notice_centre() {
    local n x0 y0 x1 y1
    read -r n x0 y0 x1 y1 < <(count_colour "$1" 255 200 200)
    echo "$(((x0 + x1 + 1) / 2)) $(((y0 + y1 + 1) / 2))"
}

# The same screenshot twice in a row: the picture no longer changes.
steady() {
    shot "$1"
    sleep 0.3
    cp "$folder/$1.png" "$folder/$1.prev.png"
    shot "$1"
    cmp -s "$folder/$1.png" "$folder/$1.prev.png"
}

close_game() {
    "$wx" close "$win" || fail "cannot send the close request"
    poll 60 eval '! kill -0 "$game_pid" 2>/dev/null' || fail "the game did not end when closed"
    wait "$game_pid"
    local code=$?
    game_pid=""
    [ "$code" = 0 ] || fail "exit code $code"
}

setting() { awk -v k="$1" '$1 == k { print $2 }' "$folder/settings.txt" 2>/dev/null; }

# The frame, title bar included, lies on the screen.
frame_on_screen() {
    local fx=$((win_x - frame_l)) fy=$((win_y - frame_t))
    local fw=$((win_w + frame_l + frame_r)) fh=$((win_h + frame_t + frame_b))
    [ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le "$screen_w" ] && [ $((fy + fh)) -le "$screen_h" ] ||
        fail "the frame ${fw}x$fh at $fx,$fy is not on the ${screen_w}x$screen_h screen"
}

# A 1:1 client area, centred on the screen by its frame (a frame the window
# manager may still be putting back after fullscreen).
is_centred_one_to_one() {
    is_geometry 1024 768 || return 1
    [ $((frame_t + frame_l)) -gt 0 ] || return 1
    local fw=$((1024 + frame_l + frame_r)) fh=$((768 + frame_t + frame_b))
    [ "$win_x" = $(((screen_w - fw) / 2 + frame_l)) ] && [ "$win_y" = $(((screen_h - fh) / 2 + frame_t)) ]
}
wait_centred_one_to_one() {
    poll 60 is_centred_one_to_one ||
        fail "the window is ${win_w}x$win_h at $win_x,$win_y with the frame $frame_l,$frame_r,$frame_t,$frame_b, not 1024x768 centred"
}

# --- 1366 x 768: the commonest laptop ------------------------------------------
step "1366x768: the start window fits"
start_x 1366 768
new_folder laptop
start_game
wait_notice laptop_start
geometry
[ "$win_w" -lt 1024 ] || fail "a ${win_w}x$win_h window on a 1366x768 screen"
[ $((win_w * 3)) = $((win_h * 4)) ] || fail "the fitted window ${win_w}x$win_h is not 4:3"
frame_on_screen
fitted_w=$win_w fitted_h=$win_h

step "1366x768: F11 covers the screen, the picture 1:1 between black bars"
key F11
wait_geometry 1366 768 0 0
poll 60 steady laptop_full || fail "the fullscreen picture does not settle"
read -r cx cy < <(notice_centre laptop_full)
[ "$cx" -ge 681 ] && [ "$cx" -le 685 ] && [ "$cy" -ge 382 ] && [ "$cy" -le 386 ] ||
    fail "the notice is centred at $cx,$cy, not 683,384"
for bar in "0 0 171 768" "1195 0 171 768"; do
    # shellcheck disable=SC2086
    n=$("$sx" nonblack "$folder/laptop_full.png" $bar) || fail "cannot look at the bars"
    [ "$n" = 0 ] || fail "$n pixels of the bar $bar are not black"
done
[ "$(setting fullscreen)" = 1 ] || fail "the settings file does not say fullscreen"

step "1366x768: Alt+Return returns to the fitted window"
alt_return
wait_geometry "$fitted_w" "$fitted_h"
frame_on_screen
# The toggle leaves the game where it was: the notice still waits.
wait_notice laptop_back
close_game
[ "$(setting fullscreen)" = 0 ] || fail "the settings file still says fullscreen"
stop_x

# --- 1920 x 1080 ------------------------------------------------------------------
step "1920x1080: no settings file, today's window"
start_x 1920 1080
new_folder wide
start_game
wait_notice wide_start
wait_centred_one_to_one

step "1920x1080: F11, black bars round a centred 1x picture"
key F11
wait_geometry 1920 1080 0 0
poll 60 steady wide_full || fail "the fullscreen picture does not settle"
# 1 x is the largest whole scale that fits.
for bar in "0 0 448 1080" "1472 0 448 1080" "448 0 1024 156" "448 924 1024 156"; do
    # shellcheck disable=SC2086
    n=$("$sx" nonblack "$folder/wide_full.png" $bar) || fail "cannot look at the bars"
    [ "$n" = 0 ] || fail "$n pixels of the bar $bar are not black"
done
read -r cx cy < <(notice_centre wide_full)
[ "$cx" -ge 957 ] && [ "$cx" -le 963 ] && [ "$cy" -ge 537 ] && [ "$cy" -le 543 ] ||
    fail "the notice is centred at $cx,$cy, not 960,540"
[ "$(setting fullscreen)" = 1 ] || fail "the settings file does not say fullscreen"

step "1920x1080: a click on the scaled \"Got it!\" presses it"
read -r n bx0 by0 bx1 by1 < <(count_colour wide_full 255 50 50)
[ "$n" -gt 1000 ] || fail "no red \"Got it!\" button ($n pixels)"
xdotool mousemove $(((bx0 + bx1) / 2)) $(((by0 + by1) / 2))
sleep 0.2
xdotool click 1
poll 60 lacks_colour wide_gone 255 200 200 || fail "the notice stayed after the click"
poll 90 has_colour wide_menu 230 159 87 100000 || fail "no menu after the notice"

step "1920x1080: Alt+Return in the name entry toggles and leaves the name unaccepted"
key F11
wait_centred_one_to_one
# "Jolly Roger": the left one of the menu's two pale-framed buttons.
poll 60 has_colour wide_menu_1x 248 225 205 5000 || fail "no menu buttons in the window"
read -r n bx0 by0 _ by1 < <(count_colour wide_menu_1x 248 225 205)
xdotool mousemove $((bx0 + 50)) $(((by0 + by1) / 2))
sleep 0.2
xdotool click 1
poll 60 lacks_colour wide_prompt 248 225 205 || fail "the menu stayed after the click"
poll 60 has_colour wide_prompt 230 159 87 50000 || fail "no name prompt"
xdotool type --delay 150 "ab"
poll 60 steady wide_named || fail "the name prompt does not settle"
geometry
name_x=$win_x name_y=$win_y
alt_return
wait_geometry 1920 1080 0 0
# Longer than the pause after an accepted name: the prompt must still be there.
sleep 2
poll 60 steady wide_named_full || fail "the fullscreen prompt does not settle"
differ=$("$sx" blocks "$folder/wide_named.png" "$name_x" "$name_y" "$folder/wide_named_full.png" 448 156 1) ||
    fail "cannot compare"
[ "$differ" = 0 ] || fail "the name entry changed under Alt+Return ($differ pixels)"

step "1920x1080: a Return already down when Alt comes toggles nothing and is the game's"
xdotool keydown Return
sleep 0.15
xdotool keydown alt
sleep 0.15
xdotool keyup Return
sleep 0.05
xdotool keyup alt
name_accepted() {
    shot wide_accepted
    local d
    d=$("$sx" blocks "$folder/wide_named.png" "$name_x" "$name_y" "$folder/wide_accepted.png" 448 156 1) &&
        [ "$d" != 0 ]
}
poll 60 name_accepted || fail "the Return did not accept the name"
is_geometry 1920 1080 0 0 || fail "Return before Alt toggled fullscreen"
close_game

step "1920x1080: the settings file brings fullscreen back"
start_game
wait_geometry 1920 1080 0 0
wait_notice wide_again

step "1920x1080: F11 again returns to 1024x768"
key F11
wait_centred_one_to_one
close_game
[ "$(setting fullscreen)" = 0 ] || fail "the settings file still says fullscreen"

step "1920x1080: --fullscreen overrides the file for one run"
start_game --fullscreen
wait_geometry 1920 1080 0 0
close_game
[ "$(setting fullscreen)" = 0 ] || fail "the override was written down"
stop_x

# --- 2048 x 1536, at 96 and at 192 dpi -------------------------------------------------
step "2048x1536: the 1x window, then fullscreen in exact 2x2 blocks"
start_x 2048 1536
new_folder big
start_game
wait_centred_one_to_one
ex=$win_x ey=$win_y
wait_notice big_1x
poll 60 steady big_1x || fail "the picture does not settle"
key F11
wait_geometry 2048 1536 0 0
poll 60 steady big_2x || fail "the fullscreen picture does not settle"
differ=$("$sx" blocks "$folder/big_1x.png" "$ex" "$ey" "$folder/big_2x.png" 0 0 2) || fail "cannot compare"
[ "$differ" = 0 ] || fail "$differ pixels of the 2x picture are not their game pixel's 2x2 block"
close_game
stop_x

step "2048x1536 at 192 dpi: the text stays where it is at 96 dpi"
start_x 2048 1536 192
new_folder dense
# Xvfb's RandR output has no physical size; through the core protocol the
# display tells its DPI, as a real monitor does.
game_env="SDL_VIDEO_X11_XRANDR=0"
start_game
game_env=""
wait_centred_one_to_one
wait_notice dense_1x
poll 60 steady dense_1x || fail "the picture does not settle"
differ=$("$sx" blocks "$scratch/big/big_1x.png" "$ex" "$ey" "$folder/dense_1x.png" "$win_x" "$win_y" 1) ||
    fail "cannot compare"
[ "$differ" = 0 ] || fail "$differ pixels differ from the same screen at 96 dpi"
close_game
stop_x

# --- 2560 x 1600: room for a 2x window --------------------------------------------------
step "2560x1600: Ctrl+Plus doubles the window in exact blocks, and it is kept"
start_x 2560 1600
new_folder roomy
start_game
wait_centred_one_to_one
wait_notice roomy_1x
poll 60 steady roomy_1x || fail "the picture does not settle"
one_x=$win_x one_y=$win_y
ctrl_key() {
    xdotool keydown ctrl
    sleep 0.05
    key "$1"
    xdotool keyup ctrl
}
ctrl_key equal
wait_geometry 2048 1536
frame_on_screen
poll 60 steady roomy_2x || fail "the 2x picture does not settle"
differ=$("$sx" blocks "$folder/roomy_1x.png" "$one_x" "$one_y" "$folder/roomy_2x.png" "$win_x" "$win_y" 2) ||
    fail "cannot compare"
[ "$differ" = 0 ] || fail "$differ pixels of the 2x window are not their game pixel's 2x2 block"
[ "$(setting scale)" = 2 ] || fail "the settings file does not keep the scale"
ctrl_key equal # no 3x: it would not fit
sleep 0.5
is_geometry 2048 1536 || fail "the window grew past the desktop: ${win_w}x$win_h"
close_game
start_game
wait_geometry 2048 1536
step "2560x1600: Ctrl+Minus steps back to 1x"
ctrl_key minus
wait_centred_one_to_one
close_game
[ "$(setting scale)" = 1 ] || fail "the settings file does not keep the scale"
stop_x

echo "all screens as they should be"
