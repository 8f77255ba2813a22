#!/usr/bin/env bash
# Installs the built game twice, into a scratch prefix with `cmake --install`
# and from the Debian package through dpkg with a scratch root, starts each
# copy from a scratch home folder, and uninstalls both again.
#   install_test.sh BUILD_DIR CMAKE CPACK
set -euo pipefail
build=$(cd "$1" && pwd) cmake=$2 cpack=$3
id=org.saltwhistles.Saltwhistles
scratch=$(mktemp -d "$build/install-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Width and height of a PNG, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }

check_tree() {
    local root=$1 f size
    for f in bin/saltwhistles share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
             share/man/man6/saltwhistles.6 share/saltwhistles/GRAPHICS/7.png share/saltwhistles/GRAPHICS/fow.png \
             share/saltwhistles/SOUNDS/steps.wav share/saltwhistles/SOUNDS/sadLoop.wav; do
        [ -s "$root/$f" ] || fail "$root/$f is missing"
    done
    [ -x "$root/bin/saltwhistles" ] || fail "the binary is not executable"
    [ "$(ls "$root/share/saltwhistles/GRAPHICS" | wc -l)" -eq 38 ] || fail "not every sprite is installed"
    [ "$(ls "$root/share/saltwhistles/SOUNDS" | wc -l)" -eq 33 ] || fail "not every sound is installed"
    for size in 16 22 24 32 48 64 128 256; do
        f=$root/share/icons/hicolor/${size}x${size}/apps/$id.png
        [ -s "$f" ] || fail "no $size px icon"
        [ "$(png_size "$f")" = "${size}x${size}" ] || fail "$f is $(png_size "$f")"
    done
    desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop entry"
    appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" >/dev/null || fail "metainfo"
    grep -q '^Icon='"$id"'$' "$root/share/applications/$id.desktop" || fail "the entry names another icon"
    # The window's class, as SDL sets it, is what the desktop groups it by.
    grep -q '^StartupWMClass=saltwhistles$' "$root/share/applications/$id.desktop" || fail "no StartupWMClass"
    [ -s "$root/share/doc/saltwhistles/copyright" ] || fail "no copyright file"
}

# Starts the installed binary from an empty folder with a scratch home and
# checks it runs in the expected records folder and reads its assets from
# the installation; the end of a session (SIGTERM, as on logout) must leave
# through the game's own close path with exit code 0.
run_game() {
    local exe=$1 records=$2 share=$3
    shift 3
    local start=$scratch/start
    rm -rf "$start" && mkdir -p "$start"
    (cd "$start" && exec env -i PATH="$PATH" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$@" "$exe") &
    local pid=$! i cwd=
    for i in $(seq 50); do
        cwd=$(readlink "/proc/$pid/cwd" || true)
        [ "$cwd" = "$records" ] && grep -q "$share/SOUNDS/.*Loop.wav" <<<"$(ls -l "/proc/$pid/fd" 2>/dev/null)" && break
        sleep 0.1
    done
    [ "$cwd" = "$records" ] || { kill "$pid"; fail "working folder $cwd, expected $records"; }
    grep -q "$share/SOUNDS/.*Loop.wav" <<<"$(ls -l "/proc/$pid/fd")" || { kill "$pid"; fail "music is not read from $share"; }
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "the game stopped by itself"
    kill -TERM "$pid"
    local rc=0
    wait "$pid" || rc=$?
    [ "$rc" -eq 0 ] || fail "exit code $rc"
    [ -d "$records" ] || fail "no records folder"
    # The first start writes the fresh records file there: 388 bytes.
    [ "$(stat -c %s "$records/highscores.dat" 2>/dev/null)" = 388 ] || fail "no fresh records file in $records"
    [ -z "$(ls -A "$start")" ] || fail "the game wrote into the folder it was started from"
}

# 1. cmake --install into a prefix, HOME only.
prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
check_tree "$prefix"
run_game "$prefix/bin/saltwhistles" "$scratch/home/.local/share/saltwhistles" "$prefix/share/saltwhistles" \
    HOME="$scratch/home"
while read -r f || [ -n "$f" ]; do rm -f "$f"; done <"$build/install_manifest.txt"
[ -z "$(find "$prefix" -type f)" ] || fail "files left after uninstalling: $(find "$prefix" -type f | head -3)"

# 2. The Debian package, installed and removed by dpkg under a scratch root,
#    with XDG_DATA_HOME set.
"$cpack" -G DEB -B "$scratch/package" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack"; }
deb=$(ls "$scratch"/package/saltwhistles_*.deb)
# Read whole before matching: an early exit of grep -q would fail the pipe.
info=$(dpkg-deb --info "$deb")
grep -q 'Depends:.*libsdl2' <<<"$info" || fail "the package does not depend on SDL"
contents=$(mkdir -p "$scratch/unpacked" && dpkg-deb -x "$deb" "$scratch/unpacked" && readelf -S "$scratch/unpacked/usr/bin/saltwhistles")
! grep -q '\.debug_info' <<<"$contents" || fail "the packaged binary is not stripped"
ls "$scratch"/package/saltwhistles-dbgsym_*.ddeb >/dev/null 2>&1 || fail "no debug symbols package beside it"
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has no libraries registered: their absence is expected.
dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
check_tree "$root/usr"
run_game "$root/usr/bin/saltwhistles" "$scratch/xdg/saltwhistles" "$root/usr/share/saltwhistles" \
    HOME="$scratch/home2" XDG_DATA_HOME="$scratch/xdg"
dpkg --root="$root" --force-script-chrootless --log=/dev/null -r saltwhistles >/dev/null
[ -z "$(find "$root/usr" -type f 2>/dev/null)" ] || fail "files left after dpkg -r"
echo "installed, started and removed: prefix and package"
