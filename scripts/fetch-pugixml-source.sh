#!/usr/bin/env bash
# Unpacks the source of Debian's pugixml package into a folder (default
# /usr/local/src/pugixml) for the MinGW-w64 cross build, which compiles its pugixml.cpp:
# Debian ships pugixml for Linux only. The version is the installed libpugixml-dev's, so
# both builds read DATs with the same parser.
#
# Usage: scripts/fetch-pugixml-source.sh [FOLDER]   (as root; does nothing when present)
#
# The deb-src entry of Debian's archive is seen by this script's apt runs alone: its list,
# its package lists and the downloads live in a temporary folder removed at the end, so the
# system's apt configuration is left as it was.
set -euo pipefail
dest="${1:-/usr/local/src/pugixml}"
[[ -f "$dest/src/pugixml.cpp" ]] && exit 0

version="$(dpkg-query -W -f='${Version}' libpugixml-dev)"
codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt downloads as the _apt user
mkdir -p "$work/lists/partial"
cat >"$work/sources.list" <<SOURCES
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main
SOURCES
apt_options=(
    -o Dir::Etc::SourceList="$work/sources.list"
    -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$work/lists"
    -o APT::Sandbox::User=root
)
echo "Fetching the source of pugixml $version from Debian's archive"
apt-get "${apt_options[@]}" update -qq
(cd "$work" && apt-get "${apt_options[@]}" source -qq "pugixml=$version" >/dev/null)
unpacked=("$work"/pugixml-*/)
mkdir -p "$(dirname "$dest")"
rm -rf "$dest"
cp -r "${unpacked[0]}" "$dest"
echo "pugixml source in $dest"
