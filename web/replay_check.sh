#!/usr/bin/env bash
# Plays every golden recording with the game built for the browser, under
# node, and compares what it ends with to what the native build committed:
# every fifth frame's checksum, the records file and the save files; given the
# native replay tool too, every frame's checksum against its.
#
#   web/replay_check.sh BUILD_WEB_DIR RUN_DIR [NATIVE_REPLAY_TOOL]
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
golden="$here/../tests/golden/replays"
build="${1:?usage: web/replay_check.sh BUILD_WEB_DIR RUN_DIR}"
run="${2:?usage: web/replay_check.sh BUILD_WEB_DIR RUN_DIR}"
tool="$build/web/saltwhistles-replay.js"
native="${3:-}"
[ -f "$tool" ] || { echo "no $tool" >&2; exit 1; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

status=0 compared=0 games=0 every=0
for rec in "$golden"/*.rec; do
    name="$(basename "$rec" .rec)"
    out="$scratch/$name"
    # Node's own fetch cannot load a local wasm file.
    if ! node --no-experimental-fetch "$tool" "$rec" --out "$out" --run "$run" --every 5 >"$scratch/$name.txt" 2>&1; then
        echo "$name: the replay failed: $(tail -n 2 "$scratch/$name.txt")"
        status=1
        continue
    fi
    if ! cmp -s "$scratch/$name.txt" "$golden/$name.frames"; then
        echo "$name: frames differ from the native build's:"
        diff "$golden/$name.frames" "$scratch/$name.txt" | head -n 4
        status=1
    fi
    for f in highscores.dat casualSaveGame.sav survivalSaveGame.sav; do
        want="$golden/$name.$f"
        if [ -e "$want" ] || [ -e "$out/$f" ]; then
            cmp -s "$want" "$out/$f" || { echo "$name: $f differs from the native build's"; status=1; }
        fi
    done
    compared=$((compared + $(grep -c '^frame ' "$golden/$name.frames")))
    if [ -n "$native" ]; then
        node --no-experimental-fetch "$tool" "$rec" --out "$out.all" --run "$run" >"$scratch/$name.web.txt" 2>&1
        "$native" "$rec" --out "$out.native" --run "$run" >"$scratch/$name.native.txt" 2>&1
        if cmp -s "$scratch/$name.web.txt" "$scratch/$name.native.txt"; then
            every=$((every + $(grep -c '^frame ' "$scratch/$name.native.txt")))
        else
            echo "$name: a frame differs from the native tool's:"
            diff "$scratch/$name.native.txt" "$scratch/$name.web.txt" | head -n 4
            status=1
        fi
    fi
    games=$((games + 1))
done
if [ $status -eq 0 ]; then
    echo "the browser build's game gives the native checksums: $games recordings, $compared frames against the golden files${native:+, all $every frames against the native tool}, records and saves equal"
fi
exit $status
