#!/usr/bin/env bash
# Builds the whole program for Windows with MinGW-w64 (kestrel.exe against a static Qt that
# scripts/build-qt-mingw.sh builds once and caches, kestrel-cli.exe, and the tests) and runs
# its tests under Wine; then makes the Windows archive, setup program and relink kit
# (scripts/package-windows.sh) and tries the setup program under Wine
# (scripts/test-windows-setup.sh).
#
# Usage: scripts/test-windows.sh [ctest options, e.g. -R Win32]
#   (installs MinGW-w64, Wine and NSIS when missing; with ctest options, only those tests
#   run and nothing is packaged)
#   KESTREL_BUILD_DIR          native build, for the catalogue generator and kestrel-sim
#                              (default build/; built here when needed)
#   KESTREL_WINDOWS_BUILD_DIR  Windows build (default build-windows/)
#
# The tests run in a Wine prefix made from scratch in a temporary folder and removed at the
# end, together with everything Wine writes (home, menus, server socket). Drive letters are
# mapped to folders in that temporary folder for the Win32 platform tests, as
# tests/windows/wine_drives.h describes. Where /dev/fuse is present, kestrel-sim is mounted
# as one more removable drive for the SMS paging test. No display and no input are needed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="${KESTREL_BUILD_DIR:-$root/build}"
windows="${KESTREL_WINDOWS_BUILD_DIR:-$root/build-windows}"
jobs="$(nproc)"

"$root/scripts/install-deps.sh" --windows
# The native build supplies what cannot run as a Windows program.
KESTREL_BUILD_DIR="$native" "$root/scripts/build.sh"
# Qt for MinGW-w64, built from Debian's source on the first run and cached after it.
qt="$("$root/scripts/build-qt-mingw.sh" | tail -n 1)"
cmake -S "$root" -B "$windows" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DKESTREL_HOST_TOOLS_DIR="$native" -DKESTREL_WITH_QT=ON -DCMAKE_PREFIX_PATH="$qt" >/dev/null
cmake --build "$windows" -j "$jobs"

source "$root/scripts/wine-prefix.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/kestrel-wine.XXXXXX")"
sim_mount="$work/sim-mount"
cli_sim_mount="$work/cli-sim-mount"
cleanup() {
    for mount in "$sim_mount" "$cli_sim_mount"; do
        if mountpoint -q "$mount" 2>/dev/null; then
            fusermount3 -u "$mount" || true
        fi
    done
    kestrel_wine_stop
    rm -rf "$work"
}
trap cleanup EXIT

# No window: the tests draw on the offscreen platform.
unset DISPLAY WAYLAND_DISPLAY
kestrel_wine_prefix "$work"

# The drives of the Win32 platform tests: letter, Wine drive type (floppy reads as
# DRIVE_REMOVABLE, hd as DRIVE_FIXED); Wine reads a drive's label from .windows-label.
drives=(b:floppy c:floppy d:floppy e:floppy f:hd g:floppy)
registry="$work/drives.reg"
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n' >"$registry"
listed=()
map_drive() {  # letter type folder label
    local letter="$1" type="$2" folder="$3" label="$4"
    mkdir -p "$folder"
    printf '%s\n' "$label" >"$folder/.windows-label"
    ln -sfn "$folder" "$WINEPREFIX/dosdevices/$letter:"
    printf '"%s:"="%s"\n' "$letter" "$type" >>"$registry"
}
for entry in "${drives[@]}"; do
    letter="${entry%%:*}" type="${entry#*:}" upper="${entry%%:*}"
    upper="${upper^^}"
    folder="$work/drives/$letter"
    # C: keeps Wine's own system folder and only changes type.
    [[ "$letter" == c ]] && folder="$WINEPREFIX/drive_c"
    map_drive "$letter" "$type" "$folder" "KESTREL-$upper"
    kind=removable
    [[ "$type" == hd ]] && kind=fixed
    listed+=("$upper:$kind:KESTREL-$upper")
done
export KESTREL_WINE_DRIVES="${listed[*]}"

# The simulated dumper with an SMS cartridge of 256 KiB (16 banks), on drive A:, where the
# scans of the discovery tests do not look.
sim="$native/sim/kestrel-sim"
sim_mounted=false
if [[ -e /dev/fuse && -x "$sim" ]]; then
    rom="$work/paging.sms"
    head -c 262144 /dev/urandom >"$rom"
    mkdir -p "$sim_mount"
    if "$sim" --console sms --label KESTREL-SIM --log-commands "$work/commands.log" \
        "$rom" "$sim_mount"; then
        sim_mounted=true
    fi
fi
if $sim_mounted; then
    printf '"a:"="floppy"\n' >>"$registry"
    ln -sfn "$sim_mount" "$WINEPREFIX/dosdevices/a:"
    to_windows() { printf 'Z:%s' "${1//\//\\}"; }
    export KESTREL_SIM_DRIVE=A KESTREL_SIM_ROM="$(to_windows "$rom")"
    export KESTREL_SIM_COMMAND_LOG="$(to_windows "$work/commands.log")"
else
    echo "WARNING: kestrel-sim is not mounted (no /dev/fuse, no $sim, or the mount failed):"
    echo "WARNING: the SMS paging test through the mounted simulator is skipped"
fi

# kestrel-cli.exe's test gets a simulated dumper of its own, with another 256 KiB SMS
# cartridge, on H:. The discovery tests' scans must find no dumper from D on, so H: leads
# through a link to an empty folder, which tests/cli/with_sim_on_drive.sh points at the
# mount only while that test runs.
cli_drive_link="$work/drives/h-link"
mkdir -p "$work/drives/h-empty"
ln -sfn "$work/drives/h-empty" "$cli_drive_link"
printf '"h:"="floppy"\n' >>"$registry"
ln -sfn "$cli_drive_link" "$WINEPREFIX/dosdevices/h:"
if $sim_mounted; then
    head -c 262144 /dev/urandom >"$work/cli.sms"
    mkdir -p "$cli_sim_mount"
    if "$sim" --console sms "$work/cli.sms" "$cli_sim_mount"; then
        export KESTREL_CLI_SIM_LINK="$cli_drive_link" KESTREL_CLI_SIM_EMPTY="$work/drives/h-empty"
        export KESTREL_CLI_SIM_MOUNT="$cli_sim_mount" KESTREL_CLI_SIM_DRIVE=H
        export KESTREL_CLI_SIM_ROM="$(to_windows "$work/cli.sms")"
    fi
fi

wine regedit /S "$registry" </dev/null >/dev/null 2>&1
# Wine reads the drive types when its services start: restart them, and keep one server
# running for all test programs so that each starts quickly.
wineserver -k || true
wineserver -w
wineserver -p
# Start Wine's services now: started by a test program, they would hold on to the output
# pipe through which ctest lists its test cases, and ctest would wait for them.
wineboot </dev/null >/dev/null 2>&1

ctest --test-dir "$windows" --output-on-failure -j "$jobs" "$@"
echo "Windows build and Wine tests took ${SECONDS}s"

# The downloads for Windows users, kestrel.exe started from the archive on a virtual
# display, and the setup program installed, started and uninstalled.
if [[ $# -eq 0 ]]; then
    KESTREL_WINDOWS_BUILD_DIR="$windows" "$root/scripts/package-windows.sh"
    version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows/CMakeCache.txt")"
    "$root/scripts/test-windows-setup.sh" "$windows/kestrel-$version-windows-x86_64-setup.exe" \
        "$windows/kestrel-$version-windows-x86_64.zip"
fi
