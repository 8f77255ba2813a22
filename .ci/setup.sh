# Shared set-up of ./play.sh and ./test (sourced, not run): installs the Debian
# packages that are missing, then configures and builds a build folder.

SW_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# What building and running the game needs: a player's ./play.sh installs only these.
SW_PLAYER_PACKAGES=(
    cmake ninja-build g++ pkg-config
    libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev zlib1g-dev libfontconfig-dev
    fonts-dejavu-core fonts-comic-neue
)
# What the browser build needs (./play.sh --web); npm comes with node.
SW_WEB_PACKAGES=(emscripten libstb-dev vorbis-tools nodejs)
# What the tests, benchmarks and checks of ./test need besides.
SW_DEVELOPER_PACKAGES=(
    libgtest-dev libbenchmark-dev
    clang clang-format clang-tidy libclang-rt-14-dev libfuzzer-14-dev ccache
    xvfb xdotool x11-utils libx11-dev openbox
    desktop-file-utils appstream dpkg-dev
    "${SW_WEB_PACKAGES[@]}" chromium
)

# sw_install_missing PACKAGE...: installs those of them that are missing.
sw_install_missing() {
    local missing=() p
    if ! command -v dpkg-query >/dev/null 2>&1; then
        echo "No dpkg here: please install $* (or their equivalents) yourself." >&2
        return 1
    fi
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "Missing packages (run as root or install sudo): apt-get install ${missing[*]}" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "Installing ${missing[*]} ..."
    if ! { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
           "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >/dev/null; then
        echo "Could not install the missing packages; please run: apt-get install ${missing[*]}" >&2
        return 1
    fi
}

# Parallel jobs of every build and test run; ./test --jobs N sets it.
SW_JOBS=${SW_JOBS:-$(nproc)}

# sw_build <folder> [cmake options...]: configures and builds everything.
sw_build() {
    local dir="$1"
    shift
    echo "Building $dir ..."
    cmake -S "$SW_ROOT" -B "$SW_ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null || return 1
    local out
    # Quiet when all is well; the whole compiler output when it is not.
    if ! out=$(ninja -C "$SW_ROOT/$dir" -j "$SW_JOBS" 2>&1); then
        echo "$out" >&2
        return 1
    fi
}

# sw_build_targets <folder> <target...> -- [cmake options...]: configures, then
# builds only those targets with ninja's own progress line on the terminal.
sw_build_targets() {
    local dir="$1" targets=()
    shift
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    echo "Configuring $dir ..."
    cmake -S "$SW_ROOT" -B "$SW_ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null || return 1
    ninja -C "$SW_ROOT/$dir" -j "$SW_JOBS" "${targets[@]}"
}

# The C++ sources under version control that clang-format and clang-tidy
# check: all but those listed in .ci/untidy-files.txt.
sw_sources() {
    git -C "$SW_ROOT" ls-files -- '*.cpp' '*.h' |
        grep -v -x -F -f <(grep -v -e '^#' -e '^$' "$SW_ROOT/.ci/untidy-files.txt" 2>/dev/null)
}

# Fails, listing the files, when clang-format would change any of them.
sw_format_check() {
    local files
    mapfile -t files < <(sw_sources)
    [ ${#files[@]} -eq 0 ] && return 0 # not a git checkout: nothing listed
    (cd "$SW_ROOT" && clang-format --dry-run -Werror "${files[@]}")
}

# clang-tidy over the checked sources with the compile database of <folder>.
sw_tidy() {
    local db="$SW_ROOT/$1" files
    mapfile -t files < <(sw_sources | grep '\.cpp$')
    (cd "$SW_ROOT" && printf '%s\n' "${files[@]}" |
        xargs -r -P "$SW_JOBS" -n 1 clang-tidy -p "$db" --quiet --extra-arg=-Wno-unknown-warning-option 2>/dev/null)
}
