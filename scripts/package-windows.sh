#!/usr/bin/env bash
# Makes the Windows downloads in the Windows build folder, from the programs built there:
#   kestrel-<version>-windows-x86_64.zip         kestrel.exe and kestrel-cli.exe, a read-me
#                                                for Windows users, Kestrel's licence and the
#                                                notices of the libraries linked into them
#   kestrel-<version>-windows-x86_64-setup.exe   the same files, installed per user (NSIS)
#   kestrel-<version>-windows-x86_64-relink.zip  kestrel.exe without Qt, for linking it with
#                                                another Qt as the LGPL allows
# Then checks them: linked from the relink kit with the build's own Qt, kestrel.exe has the
# same code and data as the one built; unpacked into a temporary folder, the archive's
# kestrel.exe starts under Wine and shows its window, whose picture is saved beside the
# archive. scripts/test-windows-setup.sh tries the setup program under Wine.
#
# Usage: scripts/package-windows.sh   (after scripts/test-windows.sh has built the programs)
#   KESTREL_WINDOWS_BUILD_DIR  the Windows build with Qt (default build-windows/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
windows="${KESTREL_WINDOWS_BUILD_DIR:-$root/build-windows}"
for program in app/kestrel.exe cli/kestrel-cli.exe packaging/windows/kestrel.ico; do
    if [[ ! -f "$windows/$program" ]]; then
        echo "package-windows.sh: no $windows/$program; scripts/test-windows.sh builds it" >&2
        exit 1
    fi
done
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows/CMakeCache.txt")"
qt_prefix="$(sed -n 's|^Qt5_DIR:PATH=\(.*\)/lib/cmake/Qt5$|\1|p' "$windows/CMakeCache.txt")"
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
cp "$root/LICENSE" "$folder/LICENSE.txt"
nettle_version="$(dpkg-query -W -f='${Version}' nettle-dev)"
sed -e "s/@QT_VERSION@/$qt_version/g" -e "s/@VERSION@/$version/g" \
    -e "s/@NETTLE_VERSION@/$nettle_version/g" \
    "$root/packaging/windows/LICENSES.txt" >"$folder/LICENSES.txt"
# Each notice as source:name in the licenses folder; LICENSES.txt says what each is for.
notices=(
    /usr/share/common-licenses/LGPL-3:LGPL-3.txt
    /usr/share/common-licenses/GPL-3:GPL-3.txt
    /usr/share/doc/libqt5core5a/copyright:qtbase-copyright.txt
    /usr/share/doc/mingw-w64-common/copyright:mingw-w64-copyright.txt
    /usr/share/doc/gcc-mingw-w64-base/copyright:gcc-copyright.txt
    /usr/share/doc/libdeflate-dev/copyright:libdeflate-copyright.txt
    /usr/share/doc/nettle-dev/copyright:nettle-copyright.txt
    /usr/share/doc/libexpat1-dev/copyright:expat-copyright.txt
    /usr/share/doc/libsqlite3-dev/copyright:sqlite-copyright.txt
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

# The setup program installs the archive's files. makensis takes them from generated
# macros: InstallFiles with a File command for each, RemoveFiles with a Delete for each and
# an RMDir for each subfolder, deepest first.
nsis="$work/nsis"
mkdir -p "$nsis"
windows_path() { local path="${1#./}"; printf '%s' "\$INSTDIR${path:+\\${path//\//\\}}"; }
{
    echo '!macro InstallFiles'
    while read -r subfolder; do
        printf '    SetOutPath "%s"\n' "$(windows_path "$subfolder")"
        find "$folder/$subfolder" -maxdepth 1 -type f | LC_ALL=C sort |
            while read -r file; do printf '    File "%s"\n' "$file"; done
    done < <(cd "$folder" && find . -type d | LC_ALL=C sort)
    echo '!macroend'
    echo '!macro RemoveFiles'
    (cd "$folder" && find . -type f | LC_ALL=C sort) |
        while read -r file; do printf '    Delete "%s"\n' "$(windows_path "$file")"; done
    (cd "$folder" && find . -mindepth 1 -type d | LC_ALL=C sort -r) |
        while read -r subfolder; do printf '    RMDir "%s"\n' "$(windows_path "$subfolder")"; done
    echo '!macroend'
} >"$nsis/files.nsh"
# The licence page: Kestrel's licence, then the notices (UTF-8, marked as such for NSIS).
{
    printf '\xef\xbb\xbf'
    cat "$folder/LICENSE.txt"
    printf '\r\n\r\n'
    cat "$folder/LICENSES.txt"
} >"$nsis/license-page.txt"
windows_version="$version"
while [[ $(tr -cd . <<<"$windows_version" | wc -c) -lt 3 ]]; do windows_version+=.0; done
setup="$windows/$name-setup.exe"
rm -f "$setup"
makensis -V2 -DVERSION="$version" -DWINDOWS_VERSION="$windows_version" -DOUTFILE="$setup" \
    -DICON="$windows/packaging/windows/kestrel.ico" -DLICENSE_PAGE="$nsis/license-page.txt" \
    -DFILES="$nsis/files.nsh" "$root/packaging/windows/kestrel.nsi"
echo "made $setup ($(du -h "$setup" | cut -f1))"

# The relink kit, and kestrel.exe linked from it with the build's own Qt: its code and data
# must be those of the kestrel.exe built.
relink="$windows/$name-relink.zip"
"$root/scripts/make-relink-kit.sh" "$windows" app kestrel "$qt_prefix" "$qt_version" "$relink"
mkdir -p "$work/relink"
unzip -q "$relink" -d "$work/relink"
QT="$qt_prefix" sh "$work/relink/$name-relink/link.sh" >/dev/null
for section in .text .data .rdata; do
    for exe in "$windows/app/kestrel.exe" "$work/relink/$name-relink/kestrel.exe"; do
        x86_64-w64-mingw32-objcopy -O binary --only-section="$section" "$exe" \
            "$work/relink/$(basename "$(dirname "$exe")")$section"
    done
    if ! cmp -s "$work/relink/app$section" "$work/relink/$name-relink$section"; then
        echo "package-windows.sh: kestrel.exe linked from $relink differs in $section" >&2
        exit 1
    fi
done
echo "kestrel.exe linked from the relink kit: same code and data as the one built"

# The archive as a user gets it: unpacked elsewhere, kestrel.exe started from there.
unpacked="$work/unpacked"
mkdir -p "$unpacked"
unzip -q "$archive" -d "$unpacked"
bash "$root/scripts/screenshot-windows.sh" "$unpacked/$name/kestrel.exe" \
    "$windows/$name-window.png"
