#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in its run folder.
# (Named play.sh because play/ is the folder of the game's rules.)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/.ci/setup.sh"

sw_install_missing
sw_build build -DSW_RUN_DIR="$SW_ROOT/run"
mkdir -p "$SW_ROOT/run"
cd "$SW_ROOT/run"
exec "$SW_ROOT/build/saltwhistles"
