#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in its run folder.
# (Named play.sh because play/ is the folder of the game's rules.)
#   ./play.sh          the game in its window
#   ./play.sh --web    the game built for the browser, served on 127.0.0.1
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/.ci/setup.sh"

sw_install_missing
sw_build build -DSW_RUN_DIR="$SW_ROOT/run"
if [ "${1:-}" = "--web" ]; then
    source "$SW_ROOT/web/build.sh"
    sw_build_web "$SW_ROOT/run"
    exec node "$SW_ROOT/web/serve.mjs" "$SW_ROOT/build-web/site" "${SW_WEB_PORT:-8080}"
fi
mkdir -p "$SW_ROOT/run"
cd "$SW_ROOT/run"
exec "$SW_ROOT/build/saltwhistles"
