#!/usr/bin/env bash
# Makes the relink kit of a statically linked Windows program: everything of the program that
# is not Qt, so that its users can link it with a Qt of their own, as the LGPL allows.
# The zip holds the program's own object files (obj/) and Kestrel's static libraries (lib/),
# as compiled for the release and without debug information, link.sh with the command line
# that linked the program (Qt's libraries named below $QT) and a README.
#
# Usage: scripts/make-relink-kit.sh BUILD_DIR TARGET_DIR PROGRAM QT_PREFIX QT_VERSION ZIP
#   BUILD_DIR   the Windows build (build-windows/)
#   TARGET_DIR  the program's folder in it (app), PROGRAM its target (kestrel)
#   QT_PREFIX   the Qt it was linked with; QT_VERSION that Qt's version, for the README
# The command line comes from the build's own link rule (CMakeFiles/PROGRAM.dir/link.txt and
# the response files it names, as CMake's Makefile generator writes them for MinGW).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath "$1")" target_dir="$2" program="$3" qt="$(realpath "$4")" qt_version="$5"
zip_file="$(realpath -m "$6")"
folder="$build/$target_dir"
rules="CMakeFiles/$program.dir"
name="$(basename "$zip_file" .zip)"

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrel-relink-kit.XXXXXX")"
trap 'rm -rf "$work"' EXIT
kit="$work/$name"
mkdir -p "$kit/obj" "$kit/lib"

cd "$folder"
link_line="$(grep -v -e '^/usr/bin/cmake ' -e ' qc ' "$rules/link.txt" | tail -n 1)"
# The words of a command line as CMake quotes them.
split_words() { xargs printf '%s\n'; }
mapfile -t words < <(split_words <<<"$link_line")
strip_debug() { x86_64-w64-mingw32-strip --strip-debug "$1"; }
# The program's objects, which CMake archives into objects.a and links whole.
objects=()
mapfile -t listed < <(cat "$rules/objects1"* | split_words)
for object in "${listed[@]}"; do
    # Named after its target and path without CMake's own folders: moc's objects and Qt's
    # plugin imports have one name in every target.
    copy="obj/$(sed -e 's|\.\./||g' -e 's|CMakeFiles/||g' -e 's|__/||g' -e 's|\([^/]*\)\.dir/|\1-|g' -e 's|/|-|g' <<<"$object")"
    [[ -e "$kit/$copy" ]] && { echo "make-relink-kit.sh: two objects named $copy" >&2; exit 1; }
    cp "$object" "$kit/$copy"
    strip_debug "$kit/$copy"
    objects+=("$copy")
done

# One word of the command line as link.sh gives it: Kestrel's libraries copied into lib/,
# Qt's named below $QT, the rest (options, system libraries) as they are.
kit_word() {
    local word="$1" path
    if [[ "$word" == *.a && "$word" != -* ]]; then
        path="$(realpath "$word")"
        if [[ "$path" == "$qt"/* ]]; then
            printf '"$QT/%s"' "${path#"$qt"/}"
            return
        fi
        if [[ "$path" == "$build"/* ]]; then
            if [[ ! -e "$kit/lib/$(basename "$path")" ]]; then
                cp "$path" "$kit/lib/"
                strip_debug "$kit/lib/$(basename "$path")"
            fi
            printf 'lib/%s' "$(basename "$path")"
            return
        fi
    fi
    if [[ "$word" =~ ^[A-Za-z0-9_./,=+:-]+$ ]]; then
        printf '%s' "$word"
    else
        printf '%q' "$word"
    fi
}

command=('"$CXX"')
for ((i = 1; i < ${#words[@]}; i++)); do
    word="${words[i]}"
    case "$word" in
        -Wl,--whole-archive)  # objects.a: the objects one by one, in the same order
            command+=("${objects[@]}")
            i=$((i + 2))
            ;;
        -o) command+=("-o $program.exe"); i=$((i + 1)) ;;
        -Wl,--out-implib,*) ;;
        @*)
            mapfile -t more < <(split_words <"${word#@}")
            for extra in "${more[@]}"; do command+=("$(kit_word "$extra")"); done
            ;;
        *) command+=("$(kit_word "$word")") ;;
    esac
done

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
{
    echo '#!/bin/sh'
    echo "# Links $program.exe of Kestrel $version from this folder's object files and libraries"
    echo "# with the static Qt 5.15 for MinGW-w64 in the folder \$QT (see README.txt)."
    echo 'set -e'
    echo ': "${QT:?set QT to the folder of a static Qt 5.15 built for x86_64 MinGW-w64}"'
    echo ': "${CXX:=x86_64-w64-mingw32-g++-posix}"'
    echo 'cd "$(dirname "$0")"'
    printf '%s \\\n' "${command[0]}"
    printf '    %s \\\n' "${command[@]:1:${#command[@]}-2}"
    printf '    %s\n' "${command[@]: -1}"
    echo "echo \"linked \$(pwd)/$program.exe\""
} >"$kit/link.sh"
chmod +x "$kit/link.sh"
sed -e "s/@VERSION@/$version/g" -e "s/@QT_VERSION@/$qt_version/g" -e "s/@PROGRAM@/$program/g" \
    "$root/packaging/windows/README-relink.txt" >"$kit/README.txt"
sed -i 's/\r\?$/\r/' "$kit/README.txt"

rm -f "$zip_file"
(cd "$work" && zip -qr -X "$zip_file" "$name")
echo "made $zip_file ($(du -h "$zip_file" | cut -f1))"
