#!/usr/bin/env bash
# The real game in a real window on a machine without a sound device:
#  - a name typed by holding "a" for two seconds, then tapping "b", is "ab"
#    (typed text comes from releases, once each; auto-repeat types nothing);
#  - Escape released while the game is leaving (the suspend save written,
#    the music fade running) comes back to the mode choice instead of
#    quitting on its release there.
#
#   typed_text_escape.sh GAME WINDOW_X RUN_DIR SCRATCH
#
# Everything is waited for by polling the screen or the files, with deadlines
# of minutes: a loaded machine is slow, never wrong.
set -uo pipefail
game=$1 wx=$2 run=$3 scratch=$4
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0"

xvfb_pid="" game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT

folder="$scratch/game"
fail() {
    echo "FAIL: $*" >&2
    [ -s "$folder/game.log" ] && { echo "--- game.log" >&2; cat "$folder/game.log" >&2; }
    exit 1
}
step() { echo "-- $*"; }
deadline=120 # seconds for any one thing to appear

# A display number the server picks itself, so parallel runs never collide.
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
start=$SECONDS
until [ -s "$scratch/display" ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended: $(cat "$scratch/xvfb.log")"
    [ $((SECONDS - start)) -lt "$deadline" ] || fail "Xvfb did not report its display"
    sleep 0.1
done
export DISPLAY=":$(head -n1 "$scratch/display")"

mkdir -p "$folder"
for asset in GRAPHICS SOUNDS Treamd.ttf; do
    [ -e "$run/$asset" ] && ln -sfn "$run/$asset" "$folder/$asset"
done
# A sound driver that does not exist: the game runs without sound.
(cd "$folder" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=nonexistent exec "$game") >"$folder/game.log" 2>&1 &
game_pid=$!

win="" start=$SECONDS
while [ -z "$win" ]; do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its window appeared"
    [ $((SECONDS - start)) -lt "$deadline" ] || fail "no window titled \"Saltwhistles v2.0\" appeared"
    win=$(xdotool search --onlyvisible --name '^Saltwhistles v2\.0$' 2>/dev/null | head -n1)
    [ -n "$win" ] || sleep 0.2
done
eval "$(xdotool getwindowgeometry --shell "$win")"
winx=$X winy=$Y
xdotool mousemove "$((winx + 1000))" "$((winy + 700))"
timeout 60 xdotool windowfocus --sync "$win" 2>/dev/null || true

shot() { "$wx" shot "$folder/$1.png" || fail "no screenshot"; }
count_colour() { "$wx" find "$folder/$1.png" "$2" "$3" "$4"; }
alive() { kill -0 "$game_pid" 2>/dev/null; }

# wait_for NAME R G B MIN [MAX_OF R2 G2 B2 MAX]: until at least MIN pixels
# have the colour (and, if given, at most MAX have the second one).
wait_for() {
    local name=$1 r=$2 g=$3 b=$4 min=$5 found other=0 t0=$SECONDS
    while :; do
        alive || fail "$name: the game ended"
        shot "$name"
        read -r found _ < <(count_colour "$name" "$r" "$g" "$b")
        [ $# -gt 5 ] && read -r other _ < <(count_colour "$name" "$6" "$7" "$8")
        [ "$found" -ge "$min" ] && { [ $# -le 5 ] || [ "$other" -le "$9" ]; } && return 0
        [ $((SECONDS - t0)) -lt "$deadline" ] || fail "$name: fewer than $min pixels of ($r,$g,$b)"
        sleep 0.2
    done
}

# Held over several frames: the game polls the keyboard once per frame.
hold_key() {
    xdotool keydown "$1"
    sleep "${2:-0.25}"
    xdotool keyup "$1"
    sleep 0.1
}

click() {
    xdotool mousemove "$((winx + $1))" "$((winy + $2))"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
}

step "notice"
wait_for notice 255 50 50 1000 # the red "Got it!" button
read -r _ x0 y0 x1 y1 < <(count_colour notice 255 50 50)
click $(((x0 + x1) / 2 - winx)) $(((y0 + y1) / 2 - winy))

step "menu"
wait_for menu 248 225 205 5000 # the buttons' pale frames
read -r _ bx0 by0 _ by1 < <(count_colour menu 248 225 205)
click $((bx0 - winx + 50)) $(((by0 + by1) / 2 - winy)) # "Jolly Roger"

step "name entry: a held for two seconds, then b"
wait_for prompt 230 159 87 50000 248 225 205 0
xdotool keydown a
sleep 2
xdotool keyup a
sleep 0.3
hold_key b
sleep 0.3
hold_key Return

step "story"
wait_for story 255 255 128 100000
hold_key Return

step "level"
wait_for level 255 75 0 5000 # the energy bar

step "Escape, released while a music fade would still run"
# Held until the suspend save appears: the game is then leaving, and the
# release falls within the fade's 0.86 s (or, without the fade, at the menu).
save="$folder/casualSaveGame.sav"
xdotool keydown Escape
t0=$SECONDS
until [ -s "$save" ]; do
    alive || { xdotool keyup Escape; fail "the game ended while Escape was held"; }
    [ $((SECONDS - t0)) -lt "$deadline" ] || { xdotool keyup Escape; fail "Escape wrote no casualSaveGame.sav"; }
    sleep 0.02
done
xdotool keyup Escape
# The mode choice comes back and stays: the release did not quit the program.
wait_for menu_after 248 225 205 5000
sleep 3
alive || fail "the game ended after Escape: its release was taken as a quit at the mode choice"
shot menu_still
read -r n _ < <(count_colour menu_still 248 225 205)
[ "$n" -ge 5000 ] || fail "the mode choice is gone after Escape"

step "the suspended game's name"
name=$(head -c 64 "$save" | tail -c +5 | head -n1 | tr -d '\r')
[ "$name" = "ab" ] || fail "the name typed is \"$name\", not \"ab\""

step "close box"
"$wx" close "$win" || fail "cannot send the close request"
t0=$SECONDS
while alive; do
    [ $((SECONDS - t0)) -lt "$deadline" ] || fail "the game did not end after the close box"
    sleep 0.2
done
wait "$game_pid"
code=$?
game_pid=""
[ "$code" = 0 ] || fail "exit code $code"
echo "typed text and Escape without sound passed"
