#!/usr/bin/env bash
# Starts kestrel.exe under Wine on a virtual X server and saves a picture of its main window
# (default docs/main-window-windows.png), as scripts/screenshot.sh does for the Linux build.
# The Wine prefix is made from scratch in a temporary folder and removed afterwards.
#
# Usage: scripts/screenshot-windows.sh [KESTREL_EXE [OUTPUT]]
#   KESTREL_EXE defaults to the Windows build's (KESTREL_WINDOWS_BUILD_DIR, default
#   build-windows/), which scripts/test-windows.sh makes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-${KESTREL_WINDOWS_BUILD_DIR:-$root/build-windows}/app/kestrel.exe}"
output="$(realpath -m "${2:-$root/docs/main-window-windows.png}")"
if [[ ! -f "$program" ]]; then
    echo "screenshot-windows.sh: no $program; scripts/test-windows.sh builds it" >&2
    exit 1
fi
program="$(realpath "$program")"

source "$root/scripts/wine-prefix.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/kestrel-wine-screenshot.XXXXXX")"
trap 'kestrel_wine_stop; rm -rf "$work"' EXIT
kestrel_wine_prefix "$work"
# The program's own folder as its working folder, as Explorer starts it.
cd "$(dirname "$program")"
bash "$root/scripts/screenshot.sh" "$output" wine "$program"
