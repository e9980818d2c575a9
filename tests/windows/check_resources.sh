#!/usr/bin/env bash
# Checks the Windows resources of a program from its .exe file, as Explorer reads them
# (wrestool and icotool, from icoutils):
#   - the version information: the fixed file and product version, and the strings
#     FileVersion, ProductVersion, ProductName, FileDescription and OriginalFilename;
#   - the manifest: per-monitor DPI awareness, common controls 6, UTF-8 as the code page;
#   - with --icon, the icon IDI_ICON1 (the one Qt gives the windows) in every size from
#     16 to 256 px.
# Usage: check_resources.sh EXE VERSION [--icon]
set -uo pipefail
exe=$1
version=$2
want_icon=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

wrestool -l "$exe" >"$work/list" || { echo "wrestool cannot read $exe" >&2; exit 1; }
cat "$work/list"

# --- version information ---
wrestool -x --raw --type=16 "$exe" >"$work/version" 2>/dev/null
[[ -s "$work/version" ]] || fail "$exe has no version information"
# The fixed part starts with the signature 0xfeef04bd; the file version follows two words
# later as major.minor, patch.tweak (16 bits each, in 32-bit little-endian words).
offset=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$work/version" | head -n 1 | cut -d: -f1)
if [[ -n "$offset" ]]; then
    read -r -a words < <(od -An -tu4 -j $((offset + 8)) -N16 "$work/version")
    fixed() { echo "$((${words[$1]} >> 16)).$((${words[$1]} & 0xffff)).$((${words[$2]} >> 16)).$((${words[$2]} & 0xffff))"; }
    windows_version=$version
    while [[ $(tr -cd . <<<"$windows_version" | wc -c) -lt 3 ]]; do windows_version+=.0; done
    [[ $(fixed 0 1) == "$windows_version" ]] || fail "fixed file version $(fixed 0 1), not $windows_version"
    [[ $(fixed 2 3) == "$windows_version" ]] || fail "fixed product version $(fixed 2 3), not $windows_version"
else
    fail "the version information has no fixed part"
fi
# The strings are UTF-16: each key is followed by its value.
strings -e l -n 1 "$work/version" >"$work/strings"
value() { grep -A1 -x -F "$1" "$work/strings" | sed -n 2p; }
declare -A expected=(
    [FileVersion]=$version [ProductVersion]=$version [ProductName]=Kestrel
    [OriginalFilename]=$(basename "$exe"))
for key in "${!expected[@]}"; do
    [[ $(value "$key") == "${expected[$key]}" ]] ||
        fail "$key is \"$(value "$key")\", not \"${expected[$key]}\""
done
[[ -n $(value FileDescription) ]] || fail "no FileDescription"
echo "version information: $(value FileDescription), $(value FileVersion)"

# --- manifest ---
wrestool -x --raw --type=24 "$exe" >"$work/manifest" 2>/dev/null
[[ -s "$work/manifest" ]] || fail "$exe has no manifest"
for pattern in '<dpiAware [^>]*>true/pm</dpiAware>' '<dpiAwareness [^>]*>PerMonitor' \
    '<activeCodePage [^>]*>UTF-8</activeCodePage>' \
    'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'; do
    grep -q -E "$pattern" <(tr -s ' \n' ' ' <"$work/manifest") ||
        fail "the manifest lacks $pattern"
done

# --- icon ---
if [[ "$want_icon" == --icon ]]; then
    grep -q -- "--type=14 --name='IDI_ICON1'" "$work/list" || fail "$exe has no icon IDI_ICON1"
    wrestool -x --type=14 --name=IDI_ICON1 "$exe" >"$work/icon.ico" 2>/dev/null
    sizes=$(icotool -l "$work/icon.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\) --height=\1 .*/\1/p' |
        sort -n | tr '\n' ' ')
    [[ "$sizes" == "16 24 32 48 64 128 256 " ]] || fail "the icon's sizes are \"$sizes\""
    echo "icon sizes: $sizes"
fi

if ((failures > 0)); then
    echo "$failures check(s) of $exe failed" >&2
    exit 1
fi
echo "$(basename "$exe"): version information, manifest${want_icon:+ and icon} as expected"
