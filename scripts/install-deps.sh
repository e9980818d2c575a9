#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Usage: scripts/install-deps.sh [--windows] [--package]
#   --windows adds MinGW-w64, Wine, zip and fonts for the offscreen tests under Wine, NSIS
#   for the setup program, icoutils for the .exe files' icons and tclsh, with which SQLite's
#   own build makes the amalgamation the Windows build compiles;
#   --package adds what scripts/package-test.sh needs to check the Debian package once
#   installed (man, xwininfo).
#   --sanitize adds clang and its libFuzzer and sanitizer runtimes (scripts/sanitize.sh).
set -euo pipefail

packages=(
    build-essential cmake pkg-config clang-format
    qtbase5-dev qtbase5-dev-tools
    zlib1g-dev libmount-dev libudev-dev libfuse3-dev fuse3
    googletest libgtest-dev libgmock-dev libbenchmark-dev rhash libexpat1-dev libdeflate-dev nettle-dev
    libarchive-dev liblzma-dev libsqlite3-dev
    libcli11-dev nlohmann-json3-dev
    xvfb xauth librsvg2-bin
    help2man desktop-file-utils appstream dpkg-dev
    mednafen binutils-m68k-linux-gnu binutils-z80
)
for option in "$@"; do
    case "$option" in
        --windows) packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 wine zip unzip fonts-dejavu-core
            nsis icoutils tcl) ;;
        --package) packages+=(man-db x11-utils) ;;
        --sanitize) packages+=(clang-14 libclang-rt-14-dev) ;;
        *) echo "install-deps.sh: unknown option $option" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=""
if [[ $(id -u) -ne 0 ]]; then
    sudo="sudo"
fi
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Debian has no MinGW build of expat, libdeflate, nettle, libarchive, liblzma or SQLite:
# the Windows build compiles their Debian sources.
if [[ " $* " == *" --windows "* ]]; then
    $sudo "$(dirname "${BASH_SOURCE[0]}")/fetch-windows-sources.sh"
fi
