#!/usr/bin/env bash
# The real game binary in a real window: an Xvfb of its own, synthetic X input
# through xdotool, screenshots checked pixel by pixel, the files the game
# leaves, and the run's recording replayed to the same files.
#
#   real_window.sh GAME WINDOW_X REPLAY RUN_DIR SCRATCH
#
# Each step is a small function, so the menu, the name entry, a few steps,
# Escape and the resume slot in as scenes once those screens exist.
set -uo pipefail
game=$1 wx=$2 replay=$3 run=$4 scratch=$5
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
# Under the sanitizer build: what the desktop libraries leave behind is theirs.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0"

xvfb_pid="" game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in "$scratch"/*/game.log; do [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }; done
    exit 1
}
step() { echo "-- $*"; }

# A display number the server picks itself, so parallel runs never collide.
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 200); do [ -s "$scratch/display" ] && break; sleep 0.05; done
[ -s "$scratch/display" ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=":$(head -n1 "$scratch/display")"

# --- the game ---------------------------------------------------------------
folder="" win="" winx=0 winy=0

# start_game NAME [RECORDING]: a fresh run folder holding the assets.
start_game() {
    folder="$scratch/$1"
    mkdir -p "$folder"
    for asset in GRAPHICS SOUNDS Treamd.ttf; do
        [ -e "$run/$asset" ] && ln -sfn "$run/$asset" "$folder/$asset"
    done
    (cd "$folder" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy SALTWHISTLES_RECORD="${2:-}" exec "$game") \
        >"$folder/game.log" 2>&1 &
    game_pid=$!
    win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Saltwhistles v2\.0$' | head -n1)
    [ -n "$win" ] || fail "no window titled \"Saltwhistles v2.0\" appeared"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    [ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] || fail "the window is ${WIDTH}x$HEIGHT, not 1024x768"
    winx=$X winy=$Y
    # Centred on the 1280 x 1024 screen.
    [ "$winx" = 128 ] && [ "$winy" = 128 ] || fail "the window is at $winx,$winy, not centred at 128,128"
    xdotool mousemove "$((winx + 1000))" "$((winy + 700))"
    xdotool windowfocus --sync "$win" 2>/dev/null || true
}

# Keys are held longer than a frame: the game reads the keyboard by polling.
hold_key() {
    xdotool keydown "$1"
    sleep 0.1
    xdotool keyup "$1"
    sleep 0.05
}

# click X Y in window coordinates.
click() {
    xdotool mousemove "$((winx + $1))" "$((winy + $2))"
    sleep 0.05
    xdotool click 1
    sleep 0.05
}

# shot NAME: the screen as $folder/NAME.png.
shot() { "$wx" shot "$folder/$1.png" || fail "no screenshot"; }
# count_colour NAME R G B -> "count x0 y0 x1 y1" in screen coordinates.
count_colour() { "$wx" find "$folder/$1.png" "$2" "$3" "$4"; }

# wait_for_colour NAME R G B MIN: screenshots until at least MIN pixels have that colour.
wait_for_colour() {
    local found
    for _ in $(seq 100); do
        shot "$1"
        read -r found _ < <(count_colour "$1" "$2" "$3" "$4")
        [ "$found" -ge "$5" ] && return 0
        sleep 0.1
    done
    fail "$1: fewer than $5 pixels of ($2,$3,$4)"
}

close_box() { "$wx" close "$win" || fail "cannot send the close request"; }

# wait_exit: the game ends by itself with exit code 0 and prints nothing.
wait_exit() {
    for _ in $(seq 100); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game did not end"
    wait "$game_pid"
    local code=$?
    game_pid=""
    [ "$code" = 0 ] || fail "exit code $code"
    [ -s "$folder/game.log" ] && fail "the game printed: $(cat "$folder/game.log")"
    return 0
}

# --- scenes -------------------------------------------------------------------

# The autosave notice: a pale pink box centred in the window, its red
# "Got it!" button over the box's last lines.
notice_box=""
see_notice() {
    step "notice"
    wait_for_colour notice 255 200 200 50000
    local n x0 y0 x1 y1 cx cy
    read -r n x0 y0 x1 y1 < <(count_colour notice 255 200 200)
    cx=$(((x0 + x1 + 1) / 2 - winx)) cy=$(((y0 + y1 + 1) / 2 - winy))
    [ "${cx#-}" -le 514 ] && [ "$cx" -ge 510 ] && [ "$cy" -ge 382 ] && [ "$cy" -le 386 ] ||
        fail "the notice box is centred at $cx,$cy, not at 512,384"
    read -r n bx0 by0 bx1 by1 < <(count_colour notice 255 50 50)
    [ "$n" -gt 1000 ] || fail "no red \"Got it!\" button ($n pixels)"
    # The button's box sits 160 right and 335 down from the notice box's corner,
    # give or take the notice's frame.
    local dx=$((bx0 - x0)) dy=$((by0 - y0))
    [ "$dx" -ge 150 ] && [ "$dx" -le 170 ] && [ "$dy" -ge 325 ] && [ "$dy" -le 345 ] ||
        fail "the button is at +$dx,+$dy from the box, not near +160,+335"
    notice_box="$(((bx0 + bx1) / 2 - winx)) $(((by0 + by1) / 2 - winy))"
}

# Clicks "Got it!"; after its hold and the second of plain frames, the stand-in
# menu's black frames.
pass_notice() {
    step "click \"Got it!\""
    hold_key space # ignored by a wait for a click
    # shellcheck disable=SC2086
    click $notice_box
    sleep 2
    shot after_notice
    local pink red
    read -r pink _ < <(count_colour after_notice 255 200 200)
    read -r red _ < <(count_colour after_notice 255 50 50)
    [ "$pink" = 0 ] && [ "$red" = 0 ] || fail "the notice is still shown ($pink pink, $red red pixels)"
    read -r black _ < <(count_colour after_notice 0 0 0)
    [ "$black" -ge $((1024 * 768)) ] || fail "the window is not black after the notice ($black black pixels)"
}

# The files a run leaves: closing never writes a save.
check_no_saves() {
    for f in casualSaveGame.sav survivalSaveGame.sav; do
        [ -e "$folder/$f" ] && fail "$f was written by a run that ended with the close box"
    done
    return 0
}

# The recording replays on the headless platform to the same files.
check_replay() {
    step "replay"
    local out="$folder.replayed" last
    "$replay" "$1" --out "$out" --run "$run" >"$folder/replay.txt" 2>&1 || fail "replay: $(tail -n3 "$folder/replay.txt")"
    last=$(tail -n1 "$folder/replay.txt")
    case "$last" in "end program-ended "*) ;; *) fail "replay: $last" ;; esac
    for f in highscores.dat casualSaveGame.sav survivalSaveGame.sav; do
        if [ -e "$folder/$f" ] || [ -e "$out/$f" ]; then
            cmp -s "$folder/$f" "$out/$f" || fail "replayed $f differs from the real run's"
        fi
    done
    echo "   $last"
}

# --- the runs -----------------------------------------------------------------

step "run 1: notice, click, close box (recorded)"
start_game run1 "$scratch/run1.rec"
see_notice
pass_notice
close_box
wait_exit
check_no_saves
[ -s "$scratch/run1.rec" ] || fail "no recording written"
grep -q 'events=.*click' "$scratch/run1.rec" || fail "the recording holds no click"
grep -q 'keys=57' "$scratch/run1.rec" || fail "the recording holds no held Space"
check_replay "$scratch/run1.rec"

step "run 2: Escape released at the notice ends the program"
start_game run2
see_notice
hold_key Escape
wait_exit
check_no_saves

echo "window test passed"
