#!/usr/bin/env bash
# Unpacks the source of Debian's pugixml package into a folder (default
# /usr/local/src/pugixml) for the MinGW-w64 cross build, which compiles its pugixml.cpp:
# Debian ships pugixml for Linux only. The version is the installed libpugixml-dev's, so
# both builds read DATs with the same parser.
#
# Usage: scripts/fetch-pugixml-source.sh [FOLDER]   (as root; does nothing when present)
set -euo pipefail
dest="${1:-/usr/local/src/pugixml}"
[[ -f "$dest/src/pugixml.cpp" ]] && exit 0
version="$(dpkg-query -W -f='${Version}' libpugixml-dev)"
"$(dirname "${BASH_SOURCE[0]}")/fetch-debian-source.sh" pugixml "$version" "$dest"
