#!/usr/bin/env bash
# Tries the setup program under Wine as a user would, in a Wine prefix made from scratch in a
# temporary folder (scripts/wine-prefix.sh) and removed at the end:
#   - /S installs into %LOCALAPPDATA%\Programs\Kestrel exactly the archive's files and the
#     uninstaller, a Start-menu shortcut to kestrel.exe and the uninstall entry of "Apps &
#     features" (HKEY_CURRENT_USER) with its values;
#   - the installed kestrel.exe starts and shows its window (on a virtual X server);
#   - the uninstaller, with /S, removes the files, the folder, the shortcut and the entry,
#     and leaves the user's DAT folder and settings;
#   - with /D= the setup program installs into that folder, and uninstalling from there
#     leaves a file of the user's that was in it before.
#
# Usage: scripts/test-windows-setup.sh SETUP_EXE ARCHIVE_ZIP
#   (both made by scripts/package-windows.sh; ARCHIVE_ZIP lists the files to expect)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
setup="$(realpath "$1")"
archive="$(realpath "$2")"
version="$(basename "$setup" | sed -n 's/^kestrel-\(.*\)-windows-x86_64-setup\.exe$/\1/p')"
[[ -n "$version" ]] || { echo "test-windows-setup.sh: $setup is not a Kestrel setup program" >&2; exit 2; }
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrel'
started=$SECONDS

source "$root/scripts/wine-prefix.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/kestrel-wine-setup.XXXXXX")"
trap 'kestrel_wine_stop; rm -rf "$work"' EXIT
kestrel_wine_prefix "$work"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# One Wine server for the whole test. Left to itself, a server ends a few seconds after its
# last program, and every `wine` started just then (the registry queries between the steps,
# the next setup program) met a server on its way out: once in a long while a program
# started at that moment ended at once with status 1, having done nothing.
wineserver -p
# Runs a Windows program and waits until it has ended, and with it the copy of itself that
# an NSIS uninstaller starts from the temporary folder (%TEMP%\~nsu1.tmp\Un.exe /S _?=...;
# Au_.exe in older NSIS) and leaves running when it returns.
run() {
    wine "$@" </dev/null >/dev/null 2>&1 || fail "wine $* ended with $?"
    local waited=0
    while pgrep -f 'nsu[0-9]*\.tmp.(Un|Au_)\.exe ' >/dev/null; do
        ((waited++ < 1200)) || { fail "the uninstaller's copy still runs after 120 s"; break; }
        sleep 0.1
    done
}
windows_variable() { wine cmd /c echo "%$1%" </dev/null 2>/dev/null | tr -d '\r'; }
unix_path() { winepath -u "$1" 2>/dev/null; }
# The values of the uninstall entry, as "name type data" lines.
entry() {
    local values
    values="$(wine reg query "$uninstall_key" </dev/null 2>/dev/null)" || return 0
    tr -d '\r' <<<"$values" | awk 'NF >= 3'
}
entry_value() { entry | awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^  /, ""); print }'; }
# Whether the entry's value NAME is EXPECTED. Asked up to five times: once in a long while
# `wine reg query` itself fails to start and says nothing (seen once, right after a setup
# program ended), which must not pass for another value.
value_is() {
    local try
    for try in 1 2 3 4 5; do
        [[ "$(entry_value "$1")" == "$2" ]] && return 0
        sleep 0.5
    done
    return 1
}
installed_files() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }
expected_files() {
    { unzip -Z1 "$archive" | grep -v '/$' | sed 's|^[^/]*/||'; echo uninstall.exe; } | LC_ALL=C sort
}

local_app_data="$(unix_path "$(windows_variable LOCALAPPDATA)")"
app_data="$(unix_path "$(windows_variable APPDATA)")"
folder="$local_app_data/Programs/Kestrel"
shortcut="$app_data/Microsoft/Windows/Start Menu/Programs/Kestrel.lnk"

echo "== installing with /S"
run "$setup" /S
diff -u <(expected_files) <(installed_files "$folder") ||
    fail "the setup program installed other files into $folder than the archive holds"
[[ -f "$shortcut" ]] || fail "no Start-menu shortcut $shortcut"
grep -a -q 'kestrel\.exe' "$shortcut" 2>/dev/null || fail "the shortcut does not lead to kestrel.exe"
windows_folder="$(windows_variable LOCALAPPDATA)\\Programs\\Kestrel"
declare -A expected=(
    [DisplayName]=Kestrel [DisplayVersion]=$version [Publisher]="The Kestrel developers"
    [DisplayIcon]="\"$windows_folder\\kestrel.exe\",0" [InstallLocation]=$windows_folder
    [UninstallString]="\"$windows_folder\\uninstall.exe\""
    [QuietUninstallString]="\"$windows_folder\\uninstall.exe\" /S")
for name in "${!expected[@]}"; do
    value_is "$name" "${expected[$name]}" ||
        fail "$uninstall_key $name is \"$(entry_value "$name")\", not \"${expected[$name]}\""
done
size_kib=$(find "$folder" -type f -printf '%s\n' | awk '{ sum += $1 } END { print int(sum / 1024) }')
estimated=$(($(entry_value EstimatedSize)))
((estimated > 0 && estimated >= size_kib - 8 && estimated <= size_kib + 8)) ||
    fail "EstimatedSize is $estimated KiB, the files take $size_kib KiB"
entry | sed 's/^/    /'

echo "== the installed kestrel.exe"
# The program draws on the virtual display screenshot.sh starts: the server (and Wine's
# desktop process) started without a display for the setup cannot show its window.
kestrel_wine_stop
(cd "$folder" && bash "$root/scripts/screenshot.sh" "$work/installed-window.png" wine "$folder/kestrel.exe") ||
    fail "the installed kestrel.exe showed no window"
# The window is closed with its server; the next steps get a new one.
kestrel_wine_stop
wineserver -p

echo "== uninstalling with /S"
# What the window keeps of the user's: the DAT folder and the settings.
dat_folder="$app_data/Kestrel/dat"
mkdir -p "$dat_folder"
printf '<datafile/>\n' >"$dat_folder/own.dat"
wine reg add 'HKCU\Software\Kestrel\Kestrel' /v lastFolder /d 'C:\dumps' /f </dev/null >/dev/null 2>&1
run "$folder/uninstall.exe" /S
[[ ! -e "$folder" ]] || fail "the uninstaller left $folder: $(installed_files "$folder" | tr '\n' ' ')"
[[ ! -e "$shortcut" ]] || fail "the uninstaller left the shortcut $shortcut"
[[ -z "$(entry)" ]] || fail "the uninstaller left $uninstall_key"
[[ -f "$dat_folder/own.dat" ]] || fail "the uninstaller removed the user's DAT file"
wine reg query 'HKCU\Software\Kestrel\Kestrel' /v lastFolder </dev/null >/dev/null 2>&1 ||
    fail "the uninstaller removed the window's settings"

echo "== installing with /D= into a folder of the user's"
# No blank in the folder's name: wine would quote the argument, and the setup program takes
# /D= only unquoted, as the last argument.
chosen="$WINEPREFIX/drive_c/Tools/KestrelDumper"
mkdir -p "$chosen"
printf 'mine\r\n' >"$chosen/notes.txt"
run "$setup" /S '/D=C:\Tools\KestrelDumper'
[[ -f "$chosen/kestrel.exe" && ! -e "$folder" ]] || fail "/D= did not install into $chosen alone"
value_is UninstallString '"C:\Tools\KestrelDumper\uninstall.exe"' ||
    fail "after /D= the UninstallString is $(entry_value UninstallString)"
run "$chosen/uninstall.exe" /S
[[ "$(installed_files "$chosen")" == notes.txt ]] ||
    fail "uninstalling from $chosen left $(installed_files "$chosen" | tr '\n' ' ') instead of notes.txt alone"
[[ -z "$(entry)" ]] || fail "the uninstaller left $uninstall_key"

if ((failures > 0)); then
    echo "$failures check(s) of $(basename "$setup") failed" >&2
    exit 1
fi
echo "$(basename "$setup"): install, start, uninstall and /D= as expected ($((SECONDS - started)) s)"
