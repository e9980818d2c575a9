#!/usr/bin/env bash
# Unpacks a source package from Debian's archive into a folder, with Debian's own patches
# applied, for the MinGW-w64 cross build of what Debian ships for Linux only.
#
# Usage: scripts/fetch-debian-source.sh PACKAGE VERSION FOLDER   (as root)
#
# When the archive lists VERSION but does not serve its files (a mirror behind the latest
# security update answers 404), the other versions it lists are tried, newest first, and
# the script says which one it took.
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
echo "Fetching the source of $package $version from Debian's archive" >&2
apt-get "${apt_options[@]}" update -qq
listed="$(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -rVu)"
fetched=""
for candidate in "$version" $listed; do
    if (cd "$work" && apt-get "${apt_options[@]}" source -qq "$package=$candidate" >/dev/null); then
        fetched="$candidate"
        break
    fi
    echo "$package $candidate is not served; trying the next version the archive lists" >&2
done
[[ -n "$fetched" ]] || { echo "no version of $package's source could be fetched" >&2; exit 1; }
[[ "$fetched" == "$version" ]] || echo "took $package $fetched instead of $version" >&2
unpacked=("$work/$package"-*/)
mkdir -p "$(dirname "$dest")"
rm -rf "$dest"
mv "${unpacked[0]}" "$dest"
echo "$package source in $dest" >&2
