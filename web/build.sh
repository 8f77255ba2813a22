# shellcheck shell=bash
# The browser build (sourced by ./play.sh --web and web/check.sh, after
# .ci/setup.sh): the game and the replay tool built by Debian's emscripten into
# build-web/, the page in build-web/site/. The assets come from the native
# build's run folder, so that is built first.

# Debian's emscripten runs its own tools under the machine's node.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# The tools the browser build needs; prints the first one missing.
sw_web_missing() {
    local tool
    for tool in emcc em++ emcmake node oggenc; do
        command -v "$tool" >/dev/null 2>&1 || { echo "$tool"; return 0; }
    done
    [ -f /usr/include/stb/stb_truetype.h ] || { echo "libstb-dev"; return 0; }
    return 1
}

# sw_build_web RUN_FOLDER
sw_build_web() {
    local run="$1" out
    echo "Building build-web ..."
    if ! out=$(emcmake cmake -S "$SW_ROOT" -B "$SW_ROOT/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DSW_WEB_ASSETS="$run" 2>&1); then
        echo "$out" >&2
        return 1
    fi
    if ! out=$(ninja -C "$SW_ROOT/build-web" -j4 2>&1); then
        echo "$out" >&2
        return 1
    fi
}
