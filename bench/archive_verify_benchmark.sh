#!/usr/bin/env bash
# Checks a library of zipped images with kestrel-cli verify (every entry expanded in memory
# once, on every core) against the loop a user would write by hand: each archive expanded
# with unzip -p into rhash --crc32 --md5 --sha1 --sha256, one after another. Alternating,
# several runs each, the archives in the page cache. Prints the medians of both wall-clock
# times and their ratio. Target: kestrel-cli verify within 0.35 x the loop over 200 zipped
# images of 1 MiB.
#
# Usage: bash bench/archive_verify_benchmark.sh [RUNS] [ARCHIVES] [MIB]   (default 5, 200, 1)
# Uses the build folder $KESTREL_BUILD_DIR (default build/) and builds kestrel-cli.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTREL_BUILD_DIR:-$root/build}"
runs="${1:-5}"
count="${2:-200}"
mib="${3:-1}"

for tool in rhash unzip python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "archive_verify_benchmark.sh: $tool is not installed" >&2
        exit 1
    fi
done
cmake --build "$build" -j 2 --target kestrel-cli >/dev/null
cli="$build/cli/kestrel-cli"

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrel-archive-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP
# A data folder of its own: no DAT of the user's is loaded.
export XDG_DATA_HOME="$work/data"

# One deflated image a zip, as ROM managers keep them. The bytes repeat a random 64 KiB
# with a counter in each 1 KiB, so that deflate works as on a cartridge's code and data
# rather than storing noise; nothing vouches for them, so every check runs on every entry.
mkdir -p "$work/roms"
python3 - "$work/roms" "$count" "$mib" <<'PY'
import os, sys, zipfile
folder, count, mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
pattern = os.urandom(65536)
for n in range(count):
    image = bytearray(pattern * (mib * 16))
    for at in range(0, len(image), 1024):
        image[at:at + 4] = (n * 1000003 + at).to_bytes(4, "little")
    with zipfile.ZipFile(os.path.join(folder, "game-%05d.zip" % n), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("game-%05d.md" % n, bytes(image))
PY
cat "$work/roms"/*.zip >/dev/null

# The loop a user writes: each archive's image through rhash.
by_hand() {
    for archive in "$1"/*.zip; do
        unzip -p "$archive" | rhash --crc32 --md5 --sha1 --sha256 -
    done
}

# "wall" seconds of one run of the command given.
timed() {
    local TIMEFORMAT='%R'
    # verify exits 1 here: nothing vouches for the images.
    { time "$@" >/dev/null 2>&1 || true; } 2>&1
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'
}

# The lines verify prints must name every entry: a run that checked less is no figure.
lines="$("$cli" verify "$work/roms" 2>/dev/null | grep -c '^NOTHING .*\.zip › game-' || true)"
if [[ "$lines" != "$count" ]]; then
    echo "archive_verify_benchmark.sh: kestrel-cli verify named $lines entries of $count" >&2
    exit 1
fi
hand="$(by_hand "$work/roms" | grep -c . || true)"
if [[ "$hand" != "$count" ]]; then
    echo "archive_verify_benchmark.sh: the loop hashed $hand images of $count" >&2
    exit 1
fi

kestrel=() loop=()
for ((run = 1; run <= runs; run++)); do
    kestrel+=("$(timed "$cli" verify "$work/roms")")
    loop+=("$(timed by_hand "$work/roms")")
done

awk -v runs="$runs" -v count="$count" -v mib="$mib" -v cores="$(nproc)" \
    -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
    -v kw="$(printf '%s\n' "${kestrel[@]}" | median)" \
    -v lw="$(printf '%s\n' "${loop[@]}" | median)" 'BEGIN {
    printf "%d zipped images of %d MiB, page cache warm, median of %d runs each; %d cores, load average %s\n", count, mib, runs, cores, load
    printf "  unzip -p | rhash --crc32 --md5 --sha1 --sha256 -, a loop  %7.3f s\n", lw
    printf "  kestrel-cli verify                                     %7.3f s\n", kw
    printf "ratio, wall: %.2f  target 0.35  %s\n", kw / lw, kw / lw <= 0.35 ? "met" : "MISSED"
}'
