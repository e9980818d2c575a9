#!/usr/bin/env bash
# Dumps 5 MiB of an MD cartridge through a mounted kestrel-sim with the program's own dump
# code, and reads the same 5 MiB with dd (direct I/O, 128 KiB blocks), alternating, several
# runs each. Prints the medians, their ratios and the dump's memory.
#
# Usage: bash bench/dump_benchmark.sh [RUNS]      (default 9 runs of each)
# Uses the build folder $KESTREL_BUILD_DIR (default build/) and builds what it needs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTREL_BUILD_DIR:-$root/build}"
runs="${1:-9}"
size=$((5 * 1024 * 1024))
pieces=$((size / 131072))

if [[ ! -w /dev/fuse ]]; then
    echo "dump_benchmark.sh: /dev/fuse is not usable here; kestrel-sim cannot be mounted." >&2
    exit 1
fi
if other="$(findmnt -rn -t fuse.kestrel-sim -o TARGET | head -n1)" && [[ -n "$other" ]]; then
    echo "dump_benchmark.sh: a kestrel-sim is mounted at $other already; the dump would" \
        "find it instead. Unmount it first." >&2
    exit 1
fi

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j 2 --target kestrel-sim kestrel-demo-cartridge kestrel-dump-bench >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrel-bench-XXXXXX")"
mount_point="$work/dumper"
cleanup() {
    fusermount3 -u "$mount_point" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

mkdir -p "$mount_point"
"$build/sim/kestrel-demo-cartridge" md "$size" "$work/bench.md"
"$build/sim/kestrel-sim" --console md --label "KESTREL BENCH" "$work/bench.md" "$mount_point" \
    2>/dev/null

# Seconds that dd reports for its own copy (the same clock span as the dump's own timing).
dd_seconds() {
    LC_ALL=C dd if="$mount_point/DUMP.ROM" of=/dev/null iflag=direct bs=128K count="$pieces" \
        2>&1 >/dev/null | sed -n 's/.* copied, \([0-9.e-]*\) s,.*/\1/p'
}

# A figure ("seconds", "peak_rss_kib", ...) from the output of kestrel-dump-bench.
field() {
    sed -n "s/^$1 //p" <<<"$2"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'
}

dd_times=() job_times=() read_times=()
job_output=""
for ((run = 1; run <= runs; run++)); do
    dd_times+=("$(dd_seconds)")
    job_output="$("$build/bench/kestrel-dump-bench" job "$size" "$work/dumped.md")"
    job_times+=("$(field seconds "$job_output")")
    dd_times+=("$(dd_seconds)")
    reads_output="$("$build/bench/kestrel-dump-bench" reads "$size")"
    read_times+=("$(field seconds "$reads_output")")
done

if ! cmp -s "$work/dumped.md" "$work/bench.md"; then
    echo "dump_benchmark.sh: the dumped file differs from the cartridge image" >&2
    exit 1
fi

dd_median="$(printf '%s\n' "${dd_times[@]}" | median)"
job_median="$(printf '%s\n' "${job_times[@]}" | median)"
read_median="$(printf '%s\n' "${read_times[@]}" | median)"
baseline_kib="$(field baseline_rss_kib "$job_output")"
peak_kib="$(field peak_rss_kib "$job_output")"

awk -v runs="$runs" -v dd="$dd_median" -v job="$job_median" -v reads="$read_median" \
    -v base="$baseline_kib" -v peak="$peak_kib" -v size="$size" 'BEGIN {
    mib = size / 1048576
    printf "5 MiB MD dump through kestrel-sim, median of %d runs each (dd: %d runs)\n", runs, 2 * runs
    printf "  dd iflag=direct bs=128K       %8.2f ms  %7.1f MiB/s\n", dd * 1000, mib / dd
    printf "  dump reads (find + 40 reads)  %8.2f ms  %7.1f MiB/s  ratio to dd %.2f\n", reads * 1000, mib / reads, reads / dd
    printf "  whole dump job (+ CRC, save)  %8.2f ms  %7.1f MiB/s  ratio to dd %.2f\n", job * 1000, mib / job, job / dd
    printf "  dump job memory: baseline %d KiB, peak %d KiB, growth %d KiB (image %d KiB)\n", base, peak, peak - base, size / 1024
}'
