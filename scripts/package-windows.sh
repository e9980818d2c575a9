#!/usr/bin/env bash
# Makes the Windows archive kestrel-<version>-windows-x86_64.zip in the Windows build folder:
# kestrel.exe and kestrel-cli.exe, a read-me for Windows users, and the licence notices of
# the libraries linked into them (Qt under the LGPL among them: where its source is and how
# to relink). Then checks it: unpacked into a temporary folder, kestrel.exe starts from there
# under Wine and shows its window, whose picture is saved beside the archive.
#
# Usage: scripts/package-windows.sh   (after scripts/test-windows.sh has built the programs)
#   KESTREL_WINDOWS_BUILD_DIR  the Windows build with Qt (default build-windows/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
windows="${KESTREL_WINDOWS_BUILD_DIR:-$root/build-windows}"
for program in app/kestrel.exe cli/kestrel-cli.exe; do
    if [[ ! -f "$windows/$program" ]]; then
        echo "package-windows.sh: no $windows/$program; scripts/test-windows.sh builds it" >&2
        exit 1
    fi
done
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows/CMakeCache.txt")"
qt_version="$(dpkg-query -W -f='${source:Version}' libqt5core5a)"
name="kestrel-$version-windows-x86_64"

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrel-package-windows.XXXXXX")"
trap 'rm -rf "$work"' EXIT
folder="$work/$name"
mkdir -p "$folder/licenses"
cp "$windows/app/kestrel.exe" "$windows/cli/kestrel-cli.exe" "$folder/"
# Debug information stays in the build; the archive carries the programs alone.
x86_64-w64-mingw32-strip "$folder"/*.exe
cp "$root/packaging/windows/README-Windows.txt" "$folder/"
nettle_version="$(dpkg-query -W -f='${Version}' nettle-dev)"
sed -e "s/@QT_VERSION@/$qt_version/g" -e "s/@NETTLE_VERSION@/$nettle_version/g" \
    "$root/packaging/windows/LICENSES.txt" >"$folder/LICENSES.txt"
notices=(
    /usr/share/common-licenses/LGPL-3:LGPL-3.txt
    /usr/share/common-licenses/GPL-3:GPL-3.txt
    /usr/share/doc/libqt5core5a/copyright:qtbase-copyright.txt
    /usr/share/doc/mingw-w64-common/copyright:mingw-w64-copyright.txt
    /usr/share/doc/gcc-mingw-w64-base/copyright:gcc-copyright.txt
    /usr/share/doc/libdeflate-dev/copyright:libdeflate-copyright.txt
    /usr/share/doc/nettle-dev/copyright:nettle-copyright.txt
    /usr/share/doc/libpugixml-dev/copyright:pugixml-copyright.txt
    /usr/share/doc/libcli11-dev/copyright:cli11-copyright.txt
    /usr/share/doc/nlohmann-json3-dev/copyright:nlohmann-json-copyright.txt
)
for notice in "${notices[@]}"; do
    cp "${notice%%:*}" "$folder/licenses/${notice#*:}"
done
# Windows users read these in Notepad: CRLF line ends.
for text in "$folder"/*.txt "$folder"/licenses/*.txt; do
    sed -i 's/\r\?$/\r/' "$text"
done

archive="$windows/$name.zip"
rm -f "$archive"
(cd "$work" && zip -qr -X "$archive" "$name")
echo "made $archive ($(du -h "$archive" | cut -f1))"

# The archive as a user gets it: unpacked elsewhere, kestrel.exe started from there.
unpacked="$work/unpacked"
mkdir -p "$unpacked"
unzip -q "$archive" -d "$unpacked"
bash "$root/scripts/screenshot-windows.sh" "$unpacked/$name/kestrel.exe" \
    "$windows/$name-window.png"
