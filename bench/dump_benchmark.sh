#!/usr/bin/env bash
# Dumps 5 MiB of an MD cartridge through a mounted kestrel-sim with the program's own dump
# code, and reads the same 5 MiB with dd (direct I/O, 128 KiB blocks), alternating, several
# runs each. Prints the medians, their ratios and the dump's memory: the job's reads of the
# pieces next to dd (the same bytes, the same 128 KiB requests), the same reads made by
# read_rom outside a job, and the whole job with its phases (search, reads, CRC and save).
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

dd_times=() job_times=() job_find_times=() job_read_times=() job_save_times=()
reads_find_times=() reads_buffer_times=() reads_read_times=()
job_output=""
for ((run = 1; run <= runs; run++)); do
    dd_times+=("$(dd_seconds)")
    job_output="$("$build/bench/kestrel-dump-bench" job "$size" "$work/dumped.md")"
    job_times+=("$(field seconds "$job_output")")
    job_find_times+=("$(field find_seconds "$job_output")")
    job_read_times+=("$(field read_seconds "$job_output")")
    job_save_times+=("$(field save_seconds "$job_output")")
    dd_times+=("$(dd_seconds)")
    reads_output="$("$build/bench/kestrel-dump-bench" reads "$size")"
    reads_find_times+=("$(field find_seconds "$reads_output")")
    reads_buffer_times+=("$(field buffer_seconds "$reads_output")")
    reads_read_times+=("$(field read_seconds "$reads_output")")
done

if ! cmp -s "$work/dumped.md" "$work/bench.md"; then
    echo "dump_benchmark.sh: the dumped file differs from the cartridge image" >&2
    exit 1
fi

median_of() {
    printf '%s\n' "$@" | median
}
baseline_kib="$(field baseline_rss_kib "$job_output")"
peak_kib="$(field peak_rss_kib "$job_output")"

awk -v runs="$runs" -v dd="$(median_of "${dd_times[@]}")" \
    -v job="$(median_of "${job_times[@]}")" -v job_find="$(median_of "${job_find_times[@]}")" \
    -v job_read="$(median_of "${job_read_times[@]}")" \
    -v job_save="$(median_of "${job_save_times[@]}")" \
    -v reads_read="$(median_of "${reads_read_times[@]}")" \
    -v reads_find="$(median_of "${reads_find_times[@]}")" \
    -v reads_buffer="$(median_of "${reads_buffer_times[@]}")" \
    -v base="$baseline_kib" -v peak="$peak_kib" -v size="$size" -v pieces="$pieces" 'BEGIN {
    mib = size / 1048576
    printf "5 MiB MD dump through kestrel-sim, median of %d runs each (dd: %d runs)\n", runs, 2 * runs
    printf "  dd iflag=direct bs=128K                %8.2f ms  %7.1f MiB/s\n", dd * 1000, mib / dd
    printf "  dump job: its %d reads of 128 KiB      %8.2f ms  %7.1f MiB/s  ratio to dd %.2f\n", pieces, job_read * 1000, mib / job_read, job_read / dd
    printf "  the same reads, read_rom alone         %8.2f ms  %7.1f MiB/s  ratio to dd %.2f\n", reads_read * 1000, mib / reads_read, reads_read / dd
    printf "  whole dump job                         %8.2f ms  %7.1f MiB/s  ratio to dd %.2f\n", job * 1000, mib / job, job / dd
    printf "    find the dumper, image buffer        %8.2f ms  (apart: %.2f ms and %.2f ms)\n", job_find * 1000, reads_find * 1000, reads_buffer * 1000
    printf "    %d reads of 128 KiB                  %8.2f ms\n", pieces, job_read * 1000
    printf "    CRC and save (flushed, renamed)      %8.2f ms\n", job_save * 1000
    printf "  dump job memory: baseline %d KiB, peak %d KiB, growth %d KiB (image %d KiB)\n", base, peak, peak - base, size / 1024
}'
