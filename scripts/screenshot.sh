#!/usr/bin/env bash
# Starts the program under a virtual X server (Xvfb) and saves a picture of its main window
# to docs/main-window.png. No dumper needs to be present.
#
# Usage: scripts/screenshot.sh [OUTPUT [COMMAND...]]
#   COMMAND starts the window instead of the Linux build's kestrel, such as
#   `wine kestrel.exe` (scripts/screenshot-windows.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
output="${1:-$root/docs/main-window.png}"

# Xvfb and xauth for the server, xwininfo to find the window, xwd and netpbm to save it.
packages=(xvfb xauth x11-utils x11-apps netpbm fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

shift || true
command=("$@")
if [[ ${#command[@]} -eq 0 ]]; then
    command=("${KESTREL_BUILD_DIR:-$root/build}/app/kestrel")
    if [[ ! -x "${command[0]}" ]]; then
        "$root/scripts/install-deps.sh"
        "$root/scripts/build.sh"
    fi
fi
mkdir -p "$(dirname "$output")"

# Runs inside the virtual display: start the program, wait for its window (Wine may take
# a while to start), save it.
capture() {
    local output="$1" title="Kestrel OmniCart client build - "
    shift
    "$@" &
    local pid=$! window=""
    for _ in $(seq 1 600); do
        window="$(xwininfo -root -tree | grep -F "\"$title" | awk '{print $1}' | head -n 1 || true)"
        [[ -n "$window" ]] && break
        sleep 0.1
    done
    if [[ -z "$window" ]]; then
        echo "the main window did not appear" >&2
        kill "$pid"
        return 1
    fi
    sleep 1  # let the first paint finish
    xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmtopng > "$output"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

if [[ "${KESTREL_SCREENSHOT_INSIDE:-}" == 1 ]]; then
    capture "$output" "${command[@]}"
    exit
fi
KESTREL_SCREENSHOT_INSIDE=1 xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    bash "$root/scripts/screenshot.sh" "$output" "${command[@]}"
echo "saved $output"
