#!/usr/bin/env bash
# The real game binary in a real window: an Xvfb of its own, synthetic X input
# through xdotool, screenshots checked pixel by pixel, the files the game
# leaves, and the run's recording replayed to the same files.
#
#   real_window.sh GAME WINDOW_X REPLAY RUN_DIR SCRATCH
#
# Two runs in one folder: a new game through the notice, the menu, the name
# entry and the story to a few steps and Escape; then the suspended game
# resumed from the menu, a few more steps and the close box.
set -uo pipefail
game=$1 wx=$2 replay=$3 run=$4 scratch=$5
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
# Under the sanitizer build: what the desktop libraries leave behind is theirs.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
source "$here/../x_session.sh"

game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    x_stop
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
x_start_server "$scratch" 1280x1024 || fail "no X server"

# The records file's name, as the game has it.
records_file=$("$wx" records-name) || exit 1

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
    win=$(x_wait_window '^Saltwhistles v2\.0$') || fail "no window titled \"Saltwhistles v2.0\" appeared"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    [ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] || fail "the window is ${WIDTH}x$HEIGHT, not 1024x768"
    winx=$X winy=$Y
    # Centred on the 1280 x 1024 screen.
    [ "$winx" = 128 ] && [ "$winy" = 128 ] || fail "the window is at $winx,$winy, not centred at 128,128"
    xdotool mousemove "$((winx + 1000))" "$((winy + 700))"
    xdotool windowfocus --sync "$win" 2>/dev/null || true
}

# Keys are held longer than a frame: the game reads the keyboard by polling.
# Held well over a frame: the game reads the keys once a frame, and a frame
# on a loaded machine can take far longer than 16 ms.
hold_key() {
    xdotool keydown "$1"
    sleep 0.25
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
    local found=0 end=$((SECONDS + x_deadline))
    while [ $SECONDS -lt $end ]; do
        shot "$1"
        read -r found _ < <(count_colour "$1" "$2" "$3" "$4")
        [ "$found" -ge "$5" ] && return 0
        sleep 0.1
    done
    fail "$1: fewer than $5 pixels of ($2,$3,$4) in ${x_deadline} s (last $found)"
}

close_box() { "$wx" close "$win" || fail "cannot send the close request"; }

# wait_exit: the game ends by itself with exit code 0 and prints nothing.
game_ended() { ! kill -0 "$game_pid" 2>/dev/null; }
wait_exit() {
    x_until "$x_deadline" game_ended || fail "the game did not end in ${x_deadline} s"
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

# Clicks "Got it!"; after its hold and the second of plain frames, the menu.
pass_notice() {
    step "click \"Got it!\""
    hold_key space # ignored by a wait for a click
    # shellcheck disable=SC2086
    click $notice_box
}

# The menu's colours, and "Jolly Roger" clicked where the box's geometry puts
# it: the box centred 150 px above the window's centre, button 0 at +40,+140.
menu_box="" # x0 y0 x1 y1 of the box's dark frame, in window coordinates
see_menu() {
    step "menu"
    wait_for_colour "$1" 248 225 205 5000 # the buttons' pale frames
    local n x0 y0 x1 y1 green
    read -r n _ < <(count_colour "$1" 230 159 87)
    [ "$n" -ge 100000 ] || fail "the menu box has only $n pixels of its orange"
    read -r green _ < <(count_colour "$1" 122 255 122)
    [ "$green" -ge 1000 ] || fail "no green \"Lifetime Achievements\" ($green pixels)"
    # The box's dark frame: its top row and left column are the box's corner.
    read -r n x0 y0 x1 y1 < <(count_colour "$1" 69 48 26)
    menu_box="$((x0 - winx)) $((y0 - winy)) $((x1 - winx)) $((y1 - winy))"
    local cx=$(((x0 + x1 + 1) / 2 - winx))
    [ "$cx" -ge 510 ] && [ "$cx" -le 514 ] || fail "the menu box is centred at x $cx, not 512"
    read -r n bx0 by0 _ by1 < <(count_colour "$1" 248 225 205)
    local dx=$((bx0 - x0)) dy=$((by0 - y0))
    [ "$dx" -ge 38 ] && [ "$dx" -le 42 ] && [ "$dy" -ge 138 ] && [ "$dy" -le 142 ] ||
        fail "\"Jolly Roger\" is at +$dx,+$dy from the menu box, not +40,+140"
    jolly_roger="$((bx0 - winx + 50)) $(((by0 + by1) / 2 - winy))"
}

choose_jolly_roger() {
    step "click \"Jolly Roger\""
    # shellcheck disable=SC2086
    click $jolly_roger
}

# The name prompt: an orange box centred in a black window, the typed name
# in dark brown under its question. Letters a frame apart: text that comes
# in one piece counts only when it is a run of the allowed characters.
enter_name() {
    step "name entry"
    local n x0 y0 x1 y1 frames=1 end=$((SECONDS + x_deadline))
    while [ $SECONDS -lt $end ]; do
        shot name_prompt
        read -r frames _ < <(count_colour name_prompt 248 225 205)
        read -r n x0 y0 x1 y1 < <(count_colour name_prompt 230 159 87)
        [ "$frames" = 0 ] && [ "$n" -ge 50000 ] && break
        sleep 0.1
    done
    [ "$frames" = 0 ] || fail "the menu's buttons are still shown after the click"
    local cx=$(((x0 + x1 + 1) / 2 - winx)) cy=$(((y0 + y1 + 1) / 2 - winy))
    [ "$cx" -ge 510 ] && [ "$cx" -le 514 ] && [ "$cy" -ge 382 ] && [ "$cy" -le 386 ] ||
        fail "the name prompt is centred at $cx,$cy, not 512,384"
    local before
    read -r before _ < <(count_colour name_prompt 69 48 26)
    xdotool type --delay 150 "$1"
    end=$((SECONDS + x_deadline))
    while [ $SECONDS -lt $end ]; do
        shot name_typed
        read -r n _ < <(count_colour name_typed 69 48 26)
        [ "$n" -gt $((before + 300)) ] && break
        sleep 0.1
    done
    [ "$n" -gt $((before + 300)) ] || fail "the typed name is not drawn ($before, then $n dark pixels)"
    hold_key Return
}

# The story of a new game: a pale yellow box; Return passes it.
pass_story() {
    step "story"
    wait_for_colour story 255 255 128 100000
    hold_key Return
}

# The level with its panel: the orange-red energy bar and the blue score,
# both right of the map.
see_level() {
    step "level"
    wait_for_colour "$1" 255 75 0 5000
    local n x0 y0
    read -r n x0 y0 _ < <(count_colour "$1" 255 75 0)
    [ $((x0 - winx)) -ge 700 ] || fail "the energy bar starts at x $((x0 - winx)), inside the map"
    read -r n x0 _ < <(count_colour "$1" 0 150 255)
    [ "$n" -ge 200 ] && [ $((x0 - winx)) -ge 700 ] || fail "no blue score on the panel ($n pixels from x $((x0 - winx)))"
}

# A step can bring up a message in a pale yellow box (a dig without a shovel,
# a find); Return passes it. The level is random, so any step may.
pass_messages() {
    local n
    for _ in $(seq 10); do
        sleep 0.3
        shot message
        read -r n _ < <(count_colour message 255 255 128)
        [ "$n" -lt 20000 ] && return 0
        hold_key Return
    done
    fail "a message box does not go away"
}

# A few arrow steps; the map moves with the Player.
walk() {
    step "steps: $*"
    shot before_steps
    for key in "$@"; do
        hold_key "$key"
        pass_messages
    done
    moved() {
        shot after_steps
        ! cmp -s "$folder/before_steps.png" "$folder/after_steps.png"
    }
    x_until "$x_deadline" moved || fail "the steps changed nothing on the screen"
}

# Escape leaves the level for the menu. On a slow machine the last step's
# message box can come up after pass_messages looked; Escape does not end
# such a box, so Return passes it and Escape goes again.
escape_to_menu() {
    step "Escape"
    # Held until the save is written, so a slow frame cannot miss it, and let
    # go then, during the music's fade, not at the menu.
    local n end=$((SECONDS + x_deadline))
    xdotool keydown Escape
    until [ -s "$folder/casualSaveGame.sav" ] || [ $SECONDS -ge $end ]; do
        read -r n _ < <(shot leaving && count_colour leaving 255 255 128)
        if [ "${n:-0}" -ge 20000 ]; then
            xdotool keyup Escape
            hold_key Return
            xdotool keydown Escape
        fi
        sleep 0.1
    done
    xdotool keyup Escape
    while [ $SECONDS -lt $end ]; do
        shot leaving
        read -r n _ < <(count_colour leaving 248 225 205)
        [ "$n" -ge 5000 ] && return 0
        read -r n _ < <(count_colour leaving 255 255 128)
        if [ "$n" -ge 20000 ]; then
            hold_key Return
            hold_key Escape
        fi
        sleep 0.1
    done
    fail "Escape did not lead to the menu in ${x_deadline} s"
}

# The records file is there and reads whole.
check_records() {
    [ -s "$folder/$records_file" ] || fail "no records file $records_file"
    "$wx" records "$folder/$records_file" >"$folder/records.txt" || fail "the records file does not read whole"
}

# The files a run leaves: closing never writes a save.
check_no_saves() {
    for f in casualSaveGame.sav survivalSaveGame.sav; do
        [ -e "$folder/$f" ] && fail "$f was written by a run that ended with the close box"
    done
    return 0
}

check_save() {
    [ -s "$folder/casualSaveGame.sav" ] || fail "Escape left no casualSaveGame.sav"
    grep -q -a -F "$1" "$folder/casualSaveGame.sav" || fail "the save does not hold the name \"$1\""
}

# The recording replays on the headless platform to the same files.
check_replay() {
    step "replay"
    local out="$scratch/$(basename "$1" .rec).replayed" last
    "$replay" "$1" --out "$out" --run "$run" >"$folder/replay.txt" 2>&1 || fail "replay: $(tail -n3 "$folder/replay.txt")"
    last=$(tail -n1 "$folder/replay.txt")
    case "$last" in "end program-ended "*) ;; *) fail "replay: $last" ;; esac
    for f in "$records_file" casualSaveGame.sav survivalSaveGame.sav; do
        if [ -e "$folder/$f" ] || [ -e "$out/$f" ]; then
            cmp -s "$folder/$f" "$out/$f" || fail "replayed $f differs from the real run's"
        fi
    done
    echo "   $last"
}

# --- the runs -----------------------------------------------------------------

step "run 1: a new game to a few steps, then Escape (recorded)"
start_game run1 "$scratch/run1.rec"
see_notice
pass_notice
see_menu menu
choose_jolly_roger
enter_name "Peg Leg"
pass_story
see_level level
walk Right Down Left Up
escape_to_menu
see_menu menu_after_escape
check_save "Peg Leg"
check_records
close_box
wait_exit
check_save "Peg Leg"
[ -s "$scratch/run1.rec" ] || fail "no recording written"
grep -q 'events=.*click' "$scratch/run1.rec" || fail "the recording holds no click"
grep -q 'text="P"' "$scratch/run1.rec" || fail "the recording holds no typed name"
check_replay "$scratch/run1.rec"

step "run 2: the suspended game resumed from the menu, steps, the close box (recorded)"
start_game run1 "$scratch/run2.rec"
see_notice
pass_notice
see_menu menu2
choose_jolly_roger
see_level resumed # no name entry, no story: a resume goes straight to its level
[ -e "$folder/casualSaveGame.sav" ] && fail "the save is still there after the resume"
walk Down Right
close_box
wait_exit
check_no_saves
check_records
check_replay "$scratch/run2.rec"

step "run 3: Escape released at the notice ends the program"
start_game run3
see_notice
hold_key Escape
wait_exit
check_no_saves

echo "window test passed"
