#!/usr/bin/env bash
# Installs what building and running the game needs, builds the game and its
# assets (nothing else) and starts it in its run folder.
# (Named play.sh because play/ is the folder of the game's rules.)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/.ci/setup.sh"

sw_install_missing "${SW_PLAYER_PACKAGES[@]}"
sw_build_targets build saltwhistles assets -- -DSW_RUN_DIR="$SW_ROOT/run" -DSW_TESTS=OFF -DSW_BENCH=OFF
mkdir -p "$SW_ROOT/run"
cd "$SW_ROOT/run"
exec "$SW_ROOT/build/saltwhistles"
