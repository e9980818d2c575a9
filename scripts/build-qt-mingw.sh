#!/usr/bin/env bash
# Builds Qt 5 for 64-bit Windows from Debian's own qtbase source: static, release, with
# only what Kestrel uses (QtCore, QtGui, QtWidgets, QtTest, the Windows and offscreen
# platform plugins and the Windows styles), cross compiled by MinGW-w64 (posix threads).
# Debian ships no Qt for MinGW-w64.
#
# Usage: scripts/build-qt-mingw.sh
#   KESTREL_QT_MINGW_CACHE     folder of built Qts (default ~/.cache/kestrel/qt-mingw)
#   KESTREL_QT_MINGW_ARCHIVES  folder of prebuilt archives of this script's result, each
#                              <result folder name>.tar.xz, listed in a SHA256SUMS beside
#                              them (none by default)
#
# The result is installed into a folder of the cache named after the source version and a
# digest of the configure options and the patches in scripts/qt-mingw/, and reused while
# those stay the same. The last line printed is that folder. Building takes about 22
# minutes on two idle cores (configure 2 min, make 20 min); the output of configure and
# make goes to build.log beside the result. An archive of the same folder (the same version
# and key) whose SHA-256 matches its SHA256SUMS line is unpacked instead, once a small
# Widgets program has been built against it; otherwise Qt is built from source.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${KESTREL_QT_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrel/qt-mingw}"
# The same Qt version as the Linux build's.
version="$(dpkg-query -W -f='${source:Version}' libqt5core5a)"

options=(
    -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32-
    -static -static-runtime -release -opensource -confirm-license
    -nomake examples -nomake tests -nomake tools
    -no-opengl -no-dbus -no-icu -no-fontconfig -no-pkg-config
    -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-pcre -qt-harfbuzz
    -no-ssl -no-openssl -no-sql-sqlite -no-direct2d -no-vulkan
    -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent
    -no-feature-printer
    # Nothing of Kestrel's reads JPEG, GIF or ICO images, Markdown or ODF, or takes part
    # in session management: left out, they are not compiled.
    -no-libjpeg -no-gif -no-ico -no-sm
    -no-feature-textmarkdownreader -no-feature-textmarkdownwriter -no-feature-textodfwriter
    # Nor any of these widgets and frameworks: 62 of the build's 1,100 compiles.
    -no-feature-graphicsview -no-feature-graphicseffect -no-feature-statemachine
    -no-feature-mdiarea -no-feature-dockwidget -no-feature-calendarwidget
    -no-feature-colordialog -no-feature-fontdialog -no-feature-fontcombobox
    -no-feature-wizard -no-feature-undocommand -no-feature-lcdnumber -no-feature-dial
    -no-feature-splashscreen -no-feature-keysequenceedit -no-feature-columnview
    -no-feature-datawidgetmapper -no-feature-errormessage -no-feature-commandlinkbutton
    -no-feature-toolbox
    # Debian's repacked source leaves out the bundled wintab header.
    -no-feature-tabletevent
)
patches=("$root"/scripts/qt-mingw/*.patch)
[[ -e "${patches[0]}" ]] || patches=()
key="$({
    printf '%s\n' "$version" "${options[@]}"
    cat "${patches[@]}" </dev/null
} | sha256sum | cut -c1-12)"
prefix="$cache/qtbase-${version//[^A-Za-z0-9.+-]/_}-$key"
# One build at a time: a run that finds another one building waits for it and takes its
# result (CI starts the build early, in the background, and the Windows tests wait here).
mkdir -p "$cache"
exec {lock}>"$cache/.lock"
flock "$lock"
if [[ -f "$prefix/.complete" ]]; then
    echo "Qt for MinGW-w64 (cached): $prefix" >&2
    echo "$prefix"
    exit 0
fi

# A prebuilt archive of this very folder: a cache of the same build, so it is checked twice
# before it is taken (its digest, then a program built against it); on any doubt, Qt is
# built from source below.
unpack_prebuilt() {
    local folder="${prefix##*/}" archives="${KESTREL_QT_MINGW_ARCHIVES:-}"
    local archive="$archives/$folder.tar.xz"
    [[ -n "$archives" && -f "$archive" ]] || return 1
    local listed
    listed="$(awk -v name="$folder.tar.xz" '$2 == name { print $1 }' "$archives/SHA256SUMS" 2>/dev/null)"
    [[ "$listed" =~ ^[0-9a-f]{64}$ ]] || {
        echo "$archive is not listed in $archives/SHA256SUMS: not taken" >&2
        return 1
    }
    if [[ "$(sha256sum <"$archive" | cut -c1-64)" != "$listed" ]]; then
        echo "$archive does not match its SHA-256 in SHA256SUMS: not taken" >&2
        return 1
    fi
    local unpack
    unpack="$(mktemp -d "$cache/unpack.XXXXXX")"
    if tar -xJf "$archive" -C "$unpack" --no-same-owner &&
        [[ -d "$unpack/$folder" ]] && "$root/scripts/check-qt-mingw.sh" "$unpack/$folder" >&2; then
        rm -rf "$prefix"
        mv "$unpack/$folder" "$prefix"
        rm -rf "$unpack"
        touch "$prefix/.complete"
        return 0
    fi
    rm -rf "$unpack"
    echo "$archive does not build a Widgets program: not taken" >&2
    return 1
}
if unpack_prebuilt; then
    echo "Qt for MinGW-w64 (cached, unpacked from $KESTREL_QT_MINGW_ARCHIVES): $prefix" >&2
    echo "$prefix"
    exit 0
fi

# Qt's win32-g++ configuration calls x86_64-w64-mingw32-g++, which Debian points at one of
# its two thread models; the project's own build uses the posix one, and both must agree.
compiler="$(x86_64-w64-mingw32-g++ -v 2>&1)"
if [[ "$compiler" != *"Thread model: posix"* ]]; then
    echo "build-qt-mingw.sh: x86_64-w64-mingw32-g++ is not the posix-threads compiler;" >&2
    echo "  update-alternatives --set x86_64-w64-mingw32-g++ /usr/bin/x86_64-w64-mingw32-g++-posix" >&2
    exit 1
fi

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
work="$(mktemp -d "$cache/build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
log="$work/build.log"
started=$SECONDS
$sudo "$root/scripts/fetch-debian-source.sh" qtbase-opensource-src "$version" "$work/src"
[[ -n "$sudo" ]] && $sudo chown -R "$(id -u):$(id -g)" "$work/src"
for patch in "${patches[@]}"; do
    echo "Applying $(basename "$patch")" >&2
    patch -d "$work/src" -p1 --quiet <"$patch"
done

step() { # title, command...
    local title="$1" began=$SECONDS
    shift
    echo "$title (output in $log)" >&2
    if ! "$@" >>"$log" 2>&1; then
        tail -n 60 "$log" >&2
        echo "build-qt-mingw.sh: $title failed" >&2
        exit 1
    fi
    echo "$title took $((SECONDS - began)) s" >&2
}
mkdir -p "$work/build"
cd "$work/build"
rm -rf "$prefix"
# configure builds its host qmake with a plain make: MAKEFLAGS lets it use every core.
step "Configuring Qt $version for MinGW-w64" \
    env MAKEFLAGS="-j$(nproc)" "$work/src/configure" -prefix "$prefix" "${options[@]}"
step "Building Qt" make -j "$(nproc)"
step "Installing Qt into $prefix" make install
cp "$log" "$prefix/build.log"
touch "$prefix/.complete"
echo "Qt for MinGW-w64 built in $((SECONDS - started)) s: $prefix" >&2
echo "$prefix"
