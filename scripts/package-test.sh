#!/usr/bin/env bash
# Builds the Debian packages from a Release build and tries them on this machine the way
# a user gets them: installs kestrel and kestrel-sim with apt-get, runs the installed
# programs, opens the installed window on a virtual display, validates the installed
# desktop files, compares the installed files with tests/install/installed_files.txt and
# removes the packages again (also when a check fails). Needs root or sudo; CI runs it.
# Usage: scripts/package-test.sh   (build folder: $KESTREL_BUILD_DIR, default build/)
#
# The packages are made from the same RelWithDebInfo build as the tests (scripts/build.sh),
# so a run after the test suite builds nothing again; cpack strips the programs, as
# Debian's own packaging does with its -O2 -g builds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTREL_BUILD_DIR:-$root/build}"
list="$root/tests/install/installed_files.txt"
sudo=""
if [[ $(id -u) -ne 0 ]]; then
    sudo="sudo"
fi
step() { echo "== $*"; }

"$root/scripts/install-deps.sh" --package

step "building the packages in $build"
KESTREL_BUILD_DIR="$build" "$root/scripts/build.sh"
cmake --build "$build" --target kestrel_installable -j "$(nproc)"
rm -f "$build"/kestrel*.deb
(cd "$build" && cpack -G DEB)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
packages=(kestrel kestrel-sim)
debs=()
for package in "${packages[@]}"; do
    deb="$build/${package}_${version}_${arch}.deb"
    debs+=("$deb")
    echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
    dpkg-deb --field "$deb" Package Version Section Depends Homepage
done

remove_packages() {
    installed=()
    for package in "${packages[@]}"; do
        if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            installed+=("$package")
        fi
    done
    if ((${#installed[@]} > 0)); then
        DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq "${installed[@]}" >/dev/null
    fi
}
remove_packages
trap remove_packages EXIT

step "installing ${debs[*]##*/}"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${debs[@]}" >"$build/apt-install.log" 2>&1 ||
    { cat "$build/apt-install.log"; exit 1; }

step "the installed programs and man pages"
# Every program with a man page has it found by man and answers --version.
for page in $(grep -o 'share/man/man1/[^ ]*\.1\.gz' "$list"); do
    program=$(basename "$page" .1.gz)
    [[ $(man -w "$program") == "/usr/$page" ]] || { echo "man -w $program: not /usr/$page"; exit 1; }
    [[ $(command -v "$program") == "/usr/bin/$program" ]] || { echo "$program is not in /usr/bin"; exit 1; }
    said=$(cd / && QT_QPA_PLATFORM=offscreen "$program" --version 2>/dev/null)
    [[ "$said" == "$program $version" ]] || { echo "$program --version says \"$said\""; exit 1; }
    echo "/usr/$page, $said"
done

step "the installed window on a virtual display"
# The window's title starts with "Kestrel"; it must be mapped, not just created.
timeout 60 xvfb-run -a bash -c '
    cd / && kestrel 2>/dev/null &
    pid=$!
    for _ in $(seq 100); do
        window=$(xwininfo -root -tree | grep -m 1 "\"Kestrel [^\"]*\": (\"kestrel\"" || true)
        id=$(grep -o -m 1 "0x[0-9a-f]*" <<<"$window" || true)
        if [[ -n "$id" ]] && xwininfo -id "$id" | grep -q "Map State: IsViewable"; then
            echo "window:$window"
            kill "$pid"
            exit 0
        fi
        sleep 0.1
    done
    kill "$pid"
    echo "the installed kestrel showed no window in 10 s"
    exit 1'

step "the installed desktop files"
app_id=$(basename "$(dpkg -L kestrel | grep '^/usr/share/applications/.*\.desktop$')" .desktop)
desktop-file-validate "/usr/share/applications/$app_id.desktop"
echo "desktop-file-validate: $app_id.desktop accepted"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml"

step "the installed files"
declare -A component_of=([kestrel]=kestrel [kestrel-sim]=sim)
for package in "${packages[@]}"; do
    # Files and links only: dpkg -L lists the folders too.
    diff -u \
        <(grep -v '^#' "$list" | awk -v c="${component_of[$package]}" '$1 == c { print "/usr/" $2 }' | LC_ALL=C sort) \
        <(dpkg -L "$package" | while read -r path; do
            [[ -f "$path" || -L "$path" ]] && [[ ! -d "$path" ]] && echo "$path"
        done | LC_ALL=C sort)
    dpkg -L "$package" | while read -r path; do [[ -d "$path" ]] || echo "$path"; done
done

step "removing the packages"
remove_packages
for file in $(grep -v '^#' "$list" | awk '{ print "/usr/" $2 }'); do
    [[ ! -e "$file" ]] || { echo "$file is still there"; exit 1; }
done
echo "package test passed in $SECONDS s"
