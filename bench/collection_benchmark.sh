#!/usr/bin/env bash
# Counts a library with kestrel-cli collection twice, the hash cache empty before the first
# run, several rounds with the files in the page cache: the second run finds every file
# unchanged in the cache and reads none. Prints the medians of the wall-clock times and their
# ratio; then changes one file in place (the same size, a newer time) and shows that the
# next count reads it again and no longer has its game.
# Target: the second count within 0.10 x the first over 1,500 images of 1 MiB.
#
# Usage: bash bench/collection_benchmark.sh [RUNS] [FILES] [MIB]   (default 5 runs, 1500 files, 1 MiB)
# Uses the build folder $KESTREL_BUILD_DIR (default build/) and builds kestrel-cli.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTREL_BUILD_DIR:-$root/build}"
runs="${1:-5}"
count="${2:-1500}"
mib="${3:-1}"

if ! command -v rhash >/dev/null; then
    echo "collection_benchmark.sh: rhash is not installed (Debian's package rhash)." >&2
    exit 1
fi
cmake --build "$build" -j 2 --target kestrel-cli >/dev/null
cli="$build/cli/kestrel-cli"

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrel-collection-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP
# A data folder (no DAT, no dump history of the user's) and a cache folder of its own.
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"

# Images of random bytes, and a DAT that lists each one as a game of its own.
mkdir -p "$work/roms"
head -c $((count * mib * 1048576)) /dev/urandom |
    split -b $((mib * 1048576)) -d -a 5 --additional-suffix=.md - "$work/roms/game-"
{
    echo 'clrmamepro ( name "Sega - Mega Drive - Genesis" )'
    rhash --printf 'game ( name "%f" rom ( name "%f" size %s crc %c md5 %m sha1 %h ) )\n' \
        "$work/roms"/*.md
} >"$work/md.dat"
# The cache keeps only files older than the coarsest file system clock's step (two
# seconds): a library is not written the moment before it is counted.
sleep 2
cat "$work/roms"/*.md >/dev/null

count_once() {
    "$cli" collection --dat "$work/md.dat" --library "$work/roms" --json 2>/dev/null
}

# "have from_cache" of a run's JSON.
have_and_cached() {
    python3 -c 'import json, sys
report = json.load(sys.stdin)
print(report["dats"][0]["have"], report["hash_cache"]["from_cache"])'
}

# The wall seconds of one count.
timed() {
    local TIMEFORMAT='%R'
    { time count_once >/dev/null; } 2>&1
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'
}

first=() second=()
for ((run = 1; run <= runs; run++)); do
    rm -rf "$XDG_CACHE_HOME"
    first+=("$(timed)")
    second+=("$(timed)")
done

# The runs counted what they should: every game had, and the second from the cache alone.
read -r have cached < <(count_once | have_and_cached)
if [[ "$have" != "$count" || "$cached" != "$count" ]]; then
    echo "collection_benchmark.sh: the second count had $have games of $count, $cached from the cache" >&2
    exit 1
fi

# One file changed in place: the same size, one byte other, a newer time.
changed="$work/roms/game-00007.md"
printf '\xff' | dd of="$changed" bs=1 seek=4096 count=1 conv=notrunc status=none
touch "$changed"
read -r have_after cached_after < <(count_once | have_and_cached)
seen="NOT SEEN"
if [[ "$have_after" == "$((count - 1))" && "$cached_after" == "$((count - 1))" ]]; then
    seen="seen"
fi

awk -v runs="$runs" -v count="$count" -v mib="$mib" -v cores="$(nproc)" \
    -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
    -v f="$(printf '%s\n' "${first[@]}" | median)" -v s="$(printf '%s\n' "${second[@]}" | median)" \
    -v seen="$seen" -v have="$have_after" -v cached="$cached_after" 'BEGIN {
    total = count * mib
    printf "%d images of %d MiB (%d MiB), page cache warm, median of %d rounds; %d cores, load average %s\n", count, mib, total, runs, cores, load
    printf "  first count (hash cache empty)   %7.3f s\n", f
    printf "  second count (nothing changed)   %7.3f s\n", s
    printf "ratio: %.3f  target 0.10  %s\n", s / f, s / f <= 0.10 ? "met" : "MISSED"
    printf "a file changed in place (same size, newer time): %s (have %d of %d, %d from the cache, 1 read)\n", seen, have, count, cached
}'
