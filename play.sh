#!/usr/bin/env bash
# Installs what building and running the game needs, builds the game and its
# assets (nothing else) and starts it in its run folder.
# (Named play.sh because play/ is the folder of the game's rules.)
#   ./play.sh          the game in its window
#   ./play.sh --web    the game built for the browser, served on 127.0.0.1
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/.ci/setup.sh"

if [ "${1:-}" = "--web" ]; then
    sw_install_missing "${SW_PLAYER_PACKAGES[@]}" "${SW_WEB_PACKAGES[@]}"
    # The page takes its assets from the desktop build's run folder.
    sw_build_targets build assets -- -DSW_RUN_DIR="$SW_ROOT/run" -DSW_TESTS=OFF -DSW_BENCH=OFF
    source "$SW_ROOT/web/build.sh"
    sw_build_web "$SW_ROOT/run"
    exec node "$SW_ROOT/web/serve.mjs" "$SW_ROOT/build-web/site" "${SW_WEB_PORT:-8080}"
fi
sw_install_missing "${SW_PLAYER_PACKAGES[@]}"
sw_build_targets build saltwhistles assets -- -DSW_RUN_DIR="$SW_ROOT/run" -DSW_TESTS=OFF -DSW_BENCH=OFF
mkdir -p "$SW_ROOT/run"
cd "$SW_ROOT/run"
exec "$SW_ROOT/build/saltwhistles"
