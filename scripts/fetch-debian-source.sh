#!/usr/bin/env bash
# Unpacks a source package from Debian's archive into a folder, with Debian's own patches
# applied, for the MinGW-w64 cross build of what Debian ships for Linux only.
#
# Usage: scripts/fetch-debian-source.sh PACKAGE VERSION FOLDER   (as root; an empty VERSION
#        takes the newest the archive serves)
#
# The deb-src entry of Debian's archive is seen by this script's apt runs alone: its list,
# its package lists and the downloads live in a temporary folder removed at the end, so the
# system's apt configuration is left as it was.
set -euo pipefail
package="$1" version="$2" dest="$3"

codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work" # apt downloads as the _apt user
mkdir -p "$work/lists/partial"
cat >"$work/sources.list" <<SOURCES
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security $codename-security main
SOURCES
apt_options=(
    -o Dir::Etc::SourceList="$work/sources.list"
    -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$work/lists"
    -o APT::Sandbox::User=root
)
echo "Fetching the source of $package ${version:-(newest)} from Debian's archive" >&2
apt-get "${apt_options[@]}" update -qq
(cd "$work" && apt-get "${apt_options[@]}" source -qq "$package${version:+=$version}" >/dev/null)
unpacked=("$work/$package"-*/)
mkdir -p "$(dirname "$dest")"
rm -rf "$dest"
mv "${unpacked[0]}" "$dest"
echo "$package source in $dest" >&2
