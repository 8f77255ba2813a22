#!/usr/bin/env bash
# The keyboard alone in a real window: the notice and both modes through the
# focus ring, steps with every set of walking keys, mute toggled and
# remembered. An Xvfb of its own, xdotool for the keys, screenshots for the
# ring, the recording and its replay for what the keys did.
#
#   keys_window.sh GAME WINDOW_X REPLAY RUN_DIR SCRATCH
set -uo pipefail
game=$1 wx=$2 replay=$3 run=$4 scratch=$5
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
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
    [ -s "$folder/game.log" ] && { echo "--- game.log" >&2; cat "$folder/game.log" >&2; }
    exit 1
}
step() { echo "-- $*"; }

# Generous deadlines: a loaded CI machine may take long for anything.
deadline_s=90

exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq $((deadline_s * 10))); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=":$(head -n1 "$scratch/display")"

folder="$scratch/game" win=""
mkdir -p "$folder"
for asset in GRAPHICS SOUNDS Treamd.ttf; do
    [ -e "$run/$asset" ] && ln -sfn "$run/$asset" "$folder/$asset"
done

start_game() {
    (cd "$folder" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy SALTWHISTLES_RECORD="${1:-}" exec "$game") \
        >"$folder/game.log" 2>&1 &
    game_pid=$!
    win=$(timeout "$deadline_s" xdotool search --sync --onlyvisible --name '^Saltwhistles v2\.0$' | head -n1)
    [ -n "$win" ] || fail "no window titled \"Saltwhistles v2.0\" appeared"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    # Out of the way of the buttons: the keyboard alone must do it.
    xdotool mousemove "$((X + 1010))" "$((Y + 760))"
    xdotool windowfocus --sync "$win" 2>/dev/null || true
}

# The game polls the keyboard once a frame: a key stays down well over one.
hold_key() {
    xdotool keydown "$1"
    sleep 0.25
    xdotool keyup "$1"
    sleep 0.1
}

shot() { "$wx" shot "$folder/$1.png" || fail "no screenshot"; }
count_colour() {
    local n
    read -r n _ < <("$wx" find "$folder/$1.png" "$2" "$3" "$4")
    echo "$n"
}
# wait_for NAME R G B MIN: screenshots until at least MIN pixels have that colour.
wait_for() {
    local n
    for _ in $(seq $((deadline_s * 5))); do
        shot "$1"
        n=$(count_colour "$1" "$2" "$3" "$4")
        [ "$n" -ge "$5" ] && return 0
        sleep 0.2
    done
    fail "$1: $n pixels of ($2,$3,$4), wanted at least $5"
}
# wait_gone NAME R G B: screenshots until no pixel has that colour.
wait_gone() {
    local n
    for _ in $(seq $((deadline_s * 5))); do
        shot "$1"
        n=$(count_colour "$1" "$2" "$3" "$4")
        [ "$n" = 0 ] && return 0
        sleep 0.2
    done
    fail "$1: still $n pixels of ($2,$3,$4)"
}

ring="255 210 40" # the focus ring's outer colour
notice_pink="255 200 200"
menu_frame="248 225 205" # the mode buttons' pale frames
prompt_orange="230 159 87"
story_yellow="255 255 128"
energy="255 75 0"

wait_exit() {
    for _ in $(seq $((deadline_s * 10))); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game did not end"
    wait "$game_pid"
    local code=$?
    game_pid=""
    [ "$code" = 0 ] || fail "exit code $code"
}

# A step may bring up a message (a dig without a shovel, a find); Return passes it.
pass_messages() {
    local n
    for _ in $(seq 20); do
        sleep 0.3
        shot message
        n=$(count_colour message $story_yellow)
        [ "$n" -lt 20000 ] && return 0
        hold_key Return
    done
    fail "a message box does not go away"
}

walk() {
    step "steps: $*"
    for key in "$@"; do
        hold_key "$key"
        pass_messages
    done
}

mute_setting() { sed -n 's/^mute //p' "$folder/settings.txt" 2>/dev/null; }

# --- run 1 -------------------------------------------------------------------
step "run 1: the notice, Jolly Roger, every walking key set, mute, Escape (recorded)"
start_game "$scratch/run1.rec"
wait_for notice $notice_pink 50000
[ "$(count_colour notice $ring)" = 0 ] || fail "a focus ring before any key"
hold_key Tab
wait_for notice_ring $ring 200
hold_key Return
wait_for menu $menu_frame 5000
[ "$(count_colour menu $ring)" = 0 ] || fail "the menu shows a ring before any key of its own"
hold_key Right
wait_for menu_ring_right $ring 200
hold_key Left
wait_for menu_ring_left $ring 200
hold_key Return # "Jolly Roger"
step "name entry"
wait_gone name_prompt $menu_frame
wait_for name_prompt $prompt_orange 50000
xdotool type --delay 150 "Kay"
sleep 0.3
hold_key Return
step "story"
wait_for story $story_yellow 100000
hold_key Return
step "level"
wait_for level $energy 5000
walk w a d s
walk KP_Up KP_Left KP_Right KP_Down # the number pad without NumLock
xdotool key Num_Lock
walk KP_8 KP_4 KP_6 KP_2 # and with it
xdotool key Num_Lock
walk k h l j
step "mute"
hold_key m
for _ in $(seq $((deadline_s * 10))); do [ "$(mute_setting)" = 1 ] && break; sleep 0.1; done
[ "$(mute_setting)" = 1 ] || fail "M did not mute: settings.txt holds \"$(cat "$folder/settings.txt" 2>/dev/null)\""
# Held until the save is written (a slow frame cannot miss it), let go during
# the fade.
xdotool keydown Escape
for _ in $(seq $((deadline_s * 10))); do [ -s "$folder/casualSaveGame.sav" ] && break; sleep 0.1; done
xdotool keyup Escape
wait_for menu_after_escape $menu_frame 5000
[ -s "$folder/casualSaveGame.sav" ] || fail "Escape left no casualSaveGame.sav"
"$wx" close "$win" || fail "cannot send the close request"
wait_exit

# Every set of keys reached the game as its own scan codes...
rec="$scratch/run1.rec"
for code in 17 30 31 32 72 75 77 80 35 36 37 38 50 15; do
    grep -Eq "keys=([0-9]+,)*$code(,|[[:space:]]|$)" "$rec" || fail "the recording never saw key $code held"
done
# ...and moved the Player: the save's first four bytes count the steps.
steps=$(od -An -tu4 -N4 "$folder/casualSaveGame.sav" | tr -d ' ')
echo "   steps made: $steps"
[ "$steps" -gt 0 ] || fail "no step was made"
# The replay of what the game read leaves the same files.
step "replay"
out="$scratch/run1.replayed"
"$replay" "$rec" --out "$out" --run "$run" >"$folder/replay.txt" 2>&1 || fail "replay: $(tail -n3 "$folder/replay.txt")"
cmp -s "$folder/casualSaveGame.sav" "$out/casualSaveGame.sav" || fail "the replayed save differs from the real run's"

# --- run 2 -------------------------------------------------------------------
step "run 2: mute remembered and undone at the notice; Survival by Tab and Space; Escape twice"
start_game
wait_for notice2 $notice_pink 50000
hold_key m # M toggles from what the file says: muted, so now sound on
for _ in $(seq $((deadline_s * 10))); do [ "$(mute_setting)" = 0 ] && break; sleep 0.1; done
[ "$(mute_setting)" = 0 ] || fail "M at the notice did not undo the remembered mute"
hold_key space
wait_for menu2 $menu_frame 5000
hold_key Tab
wait_for menu2_ring $ring 200
hold_key space # "Dance the Hempen Jig"
wait_gone name_prompt2 $menu_frame
wait_for name_prompt2 $prompt_orange 50000
hold_key Escape # back to the mode choice
wait_for menu3 $menu_frame 5000
hold_key Escape # and out
wait_exit
[ -e "$folder/survivalSaveGame.sav" ] && fail "a survival save from a game never begun"
[ -s "$folder/casualSaveGame.sav" ] || fail "the casual save is gone"
echo "keys window test passed"
