#!/usr/bin/env bash
# The browser build's step of ./test: builds it, plays the golden recordings
# with it under node, then drives the page in headless chromium. Skipped, with
# a notice, where emscripten or chromium is missing. Needs the native build's
# run folder (./test builds it first).
#
#   web/check.sh [RUN_FOLDER]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../.ci/setup.sh"
source "$SW_ROOT/web/build.sh"
run="${1:-$SW_ROOT/run}"

echo "== web"
if missing=$(sw_web_missing); then
    echo "skipped: $missing is not installed (./test installs it where it can)"
    exit 0
fi
chromium="${SW_CHROMIUM:-/usr/bin/chromium}"
[ -x "$chromium" ] || chromium=""

sw_build_web "$run" || exit 1
native_replay="$SW_ROOT/build/tools/replay/saltwhistles-replay"
[ -x "$native_replay" ] || native_replay=""
"$SW_ROOT/web/replay_check.sh" "$SW_ROOT/build-web" "$run" ${native_replay:+"$native_replay"} || exit 1

if [ -z "$chromium" ] || ! command -v npm >/dev/null 2>&1; then
    echo "browser test skipped: $([ -z "$chromium" ] && echo chromium || echo npm) is not installed"
    exit 0
fi
# puppeteer-core as the lock file pins it, from npm's cache when it has it;
# it never downloads a browser.
if ! out=$(cd "$SW_ROOT/web" && npm ci --no-audit --no-fund --prefer-offline 2>&1); then
    echo "$out" >&2
    echo "browser test: npm ci failed" >&2
    exit 1
fi
rm -rf "$SW_ROOT/build-web/check"
log="$SW_ROOT/build-web/check.log"
# The steps go to the log; the summary (or, on failure, all of it) here.
if SW_CHROMIUM="$chromium" node "$SW_ROOT/web/check.mjs" "$SW_ROOT/build-web/site" "$SW_ROOT/build-web/check" >"$log" 2>&1; then
    tail -n 1 "$log"
else
    cat "$log"
    echo "screenshots: $SW_ROOT/build-web/check/"
    exit 1
fi
