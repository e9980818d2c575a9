#!/usr/bin/env bash
# Checks a collection of image files with kestrel-cli verify (every core, each file read
# once) and computes the same four hashes with rhash (--crc32 --md5 --sha1 --sha256, one
# file after another), alternating, several runs each with the files in the page cache.
# Prints the medians of the wall-clock times and of the CPU times, and their ratios.
# Target: kestrel-cli verify within 0.55 x rhash over 500 images of 1 MiB.
#
# Usage: bash bench/verify_benchmark.sh [RUNS] [FILES] [MIB]   (default 9 runs, 500 files, 1 MiB)
# Uses the build folder $KESTREL_BUILD_DIR (default build/) and builds kestrel-cli.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTREL_BUILD_DIR:-$root/build}"
runs="${1:-9}"
count="${2:-500}"
mib="${3:-1}"

if ! command -v rhash >/dev/null; then
    echo "verify_benchmark.sh: rhash is not installed (Debian's package rhash)." >&2
    exit 1
fi
cmake --build "$build" -j 2 --target kestrel-cli >/dev/null
cli="$build/cli/kestrel-cli"

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrel-verify-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP
# A data folder of its own: no DAT of the user's is loaded.
export XDG_DATA_HOME="$work/data"

# Images of random bytes: nothing vouches for them, so every check runs on every file.
mkdir -p "$work/roms"
head -c $((count * mib * 1048576)) /dev/urandom |
    split -b $((mib * 1048576)) -d -a 5 --additional-suffix=.md - "$work/roms/game-"
cat "$work/roms"/*.md >/dev/null

# "wall user system" seconds of one run of the command given.
timed() {
    local TIMEFORMAT='%R %U %S'
    { time "$@" >/dev/null 2>&1; } 2>&1
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'
}

median_of() {
    printf '%s\n' "$@" | median
}

# The lines verify prints must name every file: a run that checked less is no figure.
lines="$("$cli" verify "$work/roms" 2>/dev/null | grep -c '^NOTHING ' || true)"
if [[ "$lines" != "$count" ]]; then
    echo "verify_benchmark.sh: kestrel-cli verify named $lines files of $count" >&2
    exit 1
fi

kestrel_wall=() kestrel_cpu=() rhash_wall=() rhash_cpu=()
for ((run = 1; run <= runs; run++)); do
    read -r wall user system < <(timed "$cli" verify "$work/roms")
    kestrel_wall+=("$wall")
    kestrel_cpu+=("$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')")
    read -r wall user system < <(timed rhash --crc32 --md5 --sha1 --sha256 -r "$work/roms")
    rhash_wall+=("$wall")
    rhash_cpu+=("$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')")
done

awk -v runs="$runs" -v count="$count" -v mib="$mib" -v cores="$(nproc)" \
    -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
    -v kw="$(median_of "${kestrel_wall[@]}")" -v kc="$(median_of "${kestrel_cpu[@]}")" \
    -v rw="$(median_of "${rhash_wall[@]}")" -v rc="$(median_of "${rhash_cpu[@]}")" 'BEGIN {
    total = count * mib
    printf "%d images of %d MiB (%d MiB), page cache warm, median of %d runs each; %d cores, load average %s\n", count, mib, total, runs, cores, load
    printf "                                          wall        CPU     MiB/s (wall)\n"
    printf "  rhash --crc32 --md5 --sha1 --sha256  %7.3f s  %7.3f s  %7.1f\n", rw, rc, total / rw
    printf "  kestrel-cli verify                   %7.3f s  %7.3f s  %7.1f\n", kw, kc, total / kw
    printf "ratio, wall: %.2f  target 0.55  %s\n", kw / rw, kw / rw <= 0.55 ? "met" : "MISSED"
    printf "ratio, CPU:  %.2f\n", kc / rc
}'
