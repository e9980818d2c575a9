#!/usr/bin/env bash
# Installs the build into temporary prefixes, as a user or a package would, and checks
# what they get:
#   - each install component puts exactly the files FILE_LIST gives it, and an install of
#     everything puts all of them, so no file falls outside the packages;
#   - the programs run from the prefix alone: no RPATH or RUNPATH, no path into the build
#     folder, every library found, and --version prints the project's version;
#   - the man pages carry that version;
#   - the copyright files carry the MIT licence;
#   - the desktop entry, the icons and the AppStream metadata share one application id,
#     the PNG icons have their folder's size, and the validators accept both files.
# Usage: check_install.sh BUILD_DIR FILE_LIST VERSION
set -uo pipefail
build=$(cd "$1" && pwd)
list=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Files (and links) under a prefix, one path below it per line, sorted.
installed_files() {
    (cd "$1" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort
}
listed_files() {
    grep -v '^#' "$list" | awk -v c="$1" 'c == "" || $1 == c { print $2 }' | LC_ALL=C sort
}

install_into() {
    local prefix=$1
    shift
    cmake --install "$build" --prefix "$prefix" --strip "$@" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log" >&2; fail "cmake --install $* failed"; }
}

# --- the file list, per component and whole ---
for component in $(grep -v '^#' "$list" | awk '{ print $1 }' | sort -u); do
    install_into "$work/$component" --component "$component"
    diff -u <(listed_files "$component") <(installed_files "$work/$component") ||
        fail "component $component installs other files than $list gives it"
done
prefix=$work/all
install_into "$prefix"
diff -u <(listed_files "") <(installed_files "$prefix") ||
    fail "the whole install differs from $list"

# --- the programs, run from the prefix with nothing of the build around them ---
run_installed() {
    (cd "$work" && env -i HOME="$work" PATH="$prefix/bin:/usr/bin:/bin" \
        QT_QPA_PLATFORM=offscreen "$@")
}
for program in "$prefix"/bin/*; do
    name=$(basename "$program")
    if readelf --dynamic "$program" | grep -E -q '\((RPATH|RUNPATH)\)'; then
        fail "$name has a library search path: $(readelf --dynamic "$program" | grep PATH)"
    fi
    if grep -a -q -F "$build" "$program"; then
        fail "$name holds the build folder's path $build"
    fi
    if ldd "$program" | grep -q 'not found'; then
        fail "$name misses libraries: $(ldd "$program" | grep 'not found')"
    fi
done
for page in "$prefix"/share/man/man1/*.1.gz; do
    name=$(basename "$page" .1.gz)
    said=$(run_installed "$name" --version 2>"$work/stderr" | head -n 1)
    [[ "$said" == "$name $version" ]] ||
        fail "installed $name --version says \"$said\", not \"$name $version\"" \
            "$(cat "$work/stderr")"
    title=$(gzip -dc "$page" | grep -m 1 '^\.TH')
    [[ "$title" == *"\"$name $version\""* ]] || fail "man page of $name is of another version: $title"
done
run_installed kestrel-demo-cartridge md 4096 demo.md &&
    [[ $(stat -c %s "$work/demo.md") -eq 4096 ]] ||
    fail "installed kestrel-demo-cartridge did not write a 4096-byte MD image"

# --- one application id for the desktop entry, the icons and the metainfo ---
desktop=$(ls "$prefix"/share/applications/*.desktop)
app_id=$(basename "$desktop" .desktop)
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
grep -q -x "Icon=$app_id" "$desktop" || fail "$desktop does not show the icon $app_id"
grep -q -x "Exec=kestrel" "$desktop" || fail "$desktop does not start kestrel"
grep -q "<id>$app_id</id>" "$metainfo" || fail "$metainfo is not component $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "$metainfo does not launch $app_id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "$metainfo lacks release $version"
for png in "$prefix"/share/icons/hicolor/*/apps/"$app_id".png; do
    folder=$(basename "$(dirname "$(dirname "$png")")")
    # The PNG header holds width and height as 32-bit big-endian numbers at byte 16.
    read -r -a header < <(od -An -tu1 -j16 -N8 "$png")
    width=$(((header[0] << 24) | (header[1] << 16) | (header[2] << 8) | header[3]))
    height=$(((header[4] << 24) | (header[5] << 16) | (header[6] << 8) | header[7]))
    [[ "${width}x${height}" == "$folder" ]] || fail "$png is ${width}x${height}"
done
# --- the packages' copyright files: Kestrel's licence, as LICENSE gives it ---
for copyright in "$prefix"/share/doc/*/copyright; do
    grep -q -x 'License: MIT' "$copyright" || fail "$copyright names no MIT licence"
    grep -q -x ' Permission is hereby granted, free of charge, to any person obtaining a copy' \
        "$copyright" || fail "$copyright lacks the licence's terms"
done

desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses $metainfo"

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installed tree, programs, man pages and desktop files all as expected"
