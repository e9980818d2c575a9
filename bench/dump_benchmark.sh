#!/usr/bin/env bash
# Dumps 5 MiB of an MD cartridge through a mounted kestrel-sim with the program's own dumping
# core, and copies the same 5 MiB with dd (direct I/O, 128 KiB blocks), alternating, several
# runs each. Prints the medians and their ratios:
#   - the reads of the pieces next to a plain dd to /dev/null (the same bytes, the same
#     128 KiB requests);
#   - whole dumps next to a durable dd copy (conv=fdatasync) into the same folder: a dump the
#     cartridge's checksum vouches for, one a DAT vouches for (target: within 1.10 x the
#     copy) and one read a second time (target: within 1.25 x the copy), every one with its
#     four hashes (CRC-32, MD5, SHA-1, SHA-256) computed beside the reads;
#   - kestrel-cli dump as a whole process, next to the durable dd as a whole process;
#   - the dump's phases and memory, and the hashing alone: its share of the dump's time.
# Every copy and dump writes a new file: the one of the run before is removed first, outside
# the clock, as dd's own figure leaves out its opening of the output.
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
cli=""
if cmake --build "$build" -j 2 --target kestrel-cli >/dev/null 2>&1; then
    cli="$build/cli/kestrel-cli"
fi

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

# A DAT that knows the bench image: gzip ends with the CRC-32 of its input (little-endian).
crc="$(gzip -c "$work/bench.md" | tail -c8 | od -An -tx4 -N4 | tr -d ' ')"
sha1="$(sha1sum "$work/bench.md" | cut -d' ' -f1)"
cat >"$work/bench.dat" <<EOF
clrmamepro (
	name "Kestrel bench"
	description "Sega - Mega Drive - Genesis"
	version "1"
)
game (
	name "Kestrel bench cartridge"
	rom ( name "bench.md" size $size crc $crc sha1 $sha1 )
)
EOF

# The seconds dd reports for its own copy (the same clock span as the dump's own timing:
# from the first read to the last write, or to the flush with conv=fdatasync).
dd_copy() {
    LC_ALL=C dd if="$mount_point/DUMP.ROM" iflag=direct bs=128K count="$pieces" "$@" \
        2>&1 >/dev/null | sed -n 's/.* copied, \([0-9.e-]*\) s,.*/\1/p'
}

# Seconds since the epoch, to time whole processes.
now() {
    echo "$EPOCHREALTIME"
}

# A figure ("seconds", "peak_rss_kib", ...) from the output of kestrel-dump-bench.
field() {
    sed -n "s/^$1 //p" <<<"$2"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'
}

median_of() {
    printf '%s\n' "$@" | median
}

# Checks that a dump saved the image and was vouched for as expected.
check_dump() {
    local output="$1" file="$2" witness="$3"
    if [[ "$(field witness "$output")" != "$witness" ]] || ! cmp -s "$file" "$work/bench.md"; then
        echo "dump_benchmark.sh: the dump to $file failed, differs from the image or was not" \
            "vouched for by the $witness:" >&2
        echo "$output" >&2
        exit 1
    fi
}

crc_alone=() hashing=()
plain_dd=() durable_dd=() durable_dd_process=() reads=() cli_times=()
dump=() dump_find=() dump_read=() dump_save=() dat_dump=() twice=() twice_second=()
dump_output=""
# One durable dd copy into a new file, timed by dd and as a whole process.
durable_copy() {
    rm -f "$work/dd.md"
    local start
    start="$(now)"
    durable_dd+=("$(dd_copy of="$work/dd.md" conv=fdatasync)")
    durable_dd_process+=("$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')")
}
# One dump by the core into a new file; prints kestrel-dump-bench's figures.
core_dump() {
    rm -f "$work/dumped.md"
    "$build/bench/kestrel-dump-bench" dump "$size" "$work/dumped.md" "$@"
}

for ((run = 1; run <= runs; run++)); do
    plain_dd+=("$(dd_copy of=/dev/null)")
    reads_output="$("$build/bench/kestrel-dump-bench" reads "$size")"
    reads+=("$(field read_seconds "$reads_output")")
    hash_output="$("$build/bench/kestrel-dump-bench" hashes "$size")"
    crc_alone+=("$(field crc_seconds "$hash_output")")
    hashing+=("$(field hash_seconds "$hash_output")")

    durable_copy
    dump_output="$(core_dump)" || true
    check_dump "$dump_output" "$work/dumped.md" checksum
    dump+=("$(field seconds "$dump_output")")
    dump_find+=("$(field find_seconds "$dump_output")")
    dump_read+=("$(field read_seconds "$dump_output")")
    dump_save+=("$(field save_seconds "$dump_output")")

    durable_copy
    output="$(core_dump --dat "$work/bench.dat")" || true
    check_dump "$output" "$work/dumped.md" dat
    dat_dump+=("$(field seconds "$output")")

    durable_copy
    output="$(core_dump --second-read always)" || true
    check_dump "$output" "$work/dumped.md" checksum
    twice+=("$(field seconds "$output")")
    twice_second+=("$(field second_read_seconds "$output")")

    if [[ -n "$cli" ]]; then
        durable_copy
        rm -f "$work/cli.md"
        start="$(now)"
        "$cli" dump --console md --size "$size" -o "$work/cli.md" >/dev/null 2>&1
        cli_times+=("$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')")
        if ! cmp -s "$work/cli.md" "$work/bench.md"; then
            echo "dump_benchmark.sh: kestrel-cli's image differs from the cartridge's" >&2
            exit 1
        fi
    fi
done

cli_median=0
if [[ -n "$cli" ]]; then
    cli_median="$(median_of "${cli_times[@]}")"
fi
awk -v runs="$runs" -v durable_runs="${#durable_dd[@]}" -v size="$size" -v pieces="$pieces" \
    -v plain_dd="$(median_of "${plain_dd[@]}")" -v reads="$(median_of "${reads[@]}")" \
    -v durable_dd="$(median_of "${durable_dd[@]}")" \
    -v durable_dd_process="$(median_of "${durable_dd_process[@]}")" \
    -v dump="$(median_of "${dump[@]}")" -v dump_find="$(median_of "${dump_find[@]}")" \
    -v dump_read="$(median_of "${dump_read[@]}")" -v dump_save="$(median_of "${dump_save[@]}")" \
    -v dat_dump="$(median_of "${dat_dump[@]}")" -v twice="$(median_of "${twice[@]}")" \
    -v twice_second="$(median_of "${twice_second[@]}")" -v cli="$cli_median" \
    -v crc_alone="$(median_of "${crc_alone[@]}")" -v hashing="$(median_of "${hashing[@]}")" \
    -v base="$(field baseline_rss_kib "$dump_output")" \
    -v peak="$(field peak_rss_kib "$dump_output")" 'BEGIN {
    mib = size / 1048576
    printf "5 MiB MD dump through kestrel-sim, median of %d runs each (durable dd: %d runs)\n", runs, durable_runs
    printf "reads\n"
    printf "  dd iflag=direct bs=128K of=/dev/null    %8.2f ms  %7.1f MiB/s\n", plain_dd * 1000, mib / plain_dd
    printf "  %d reads of 128 KiB, read_rom alone     %8.2f ms  %7.1f MiB/s  ratio to dd %.2f\n", pieces, reads * 1000, mib / reads, reads / plain_dd
    printf "durable copies (a new file, flushed)\n"
    printf "  dd iflag=direct bs=128K conv=fdatasync  %8.2f ms  %7.1f MiB/s\n", durable_dd * 1000, mib / durable_dd
    printf "  dump, vouched by the checksum           %8.2f ms  %7.1f MiB/s  ratio %.2f  target 1.10  %s\n", dump * 1000, mib / dump, dump / durable_dd, dump / durable_dd <= 1.10 ? "met" : "MISSED"
    printf "  dump, vouched by a DAT                  %8.2f ms  %7.1f MiB/s  ratio %.2f  target 1.10  %s\n", dat_dump * 1000, mib / dat_dump, dat_dump / durable_dd, dat_dump / durable_dd <= 1.10 ? "met" : "MISSED"
    printf "  dump, read a second time                %8.2f ms  %7.1f MiB/s  ratio %.2f  target 1.25  %s\n", twice * 1000, mib / twice, twice / durable_dd, twice / durable_dd <= 1.25 ? "met" : "MISSED"
    printf "whole processes\n"
    printf "  dd conv=fdatasync                       %8.2f ms\n", durable_dd_process * 1000
    if (cli > 0)
        printf "  kestrel-cli dump                        %8.2f ms  ratio %.2f\n", cli * 1000, cli / durable_dd_process
    else
        printf "  kestrel-cli dump                        not built\n"
    printf "phases of the dump vouched by the checksum\n"
    printf "  find the dumper, image buffer, file     %8.2f ms\n", dump_find * 1000
    printf "  %d reads (written and hashed beside)    %8.2f ms\n", pieces, dump_read * 1000
    printf "  last writes, checks, flush, rename      %8.2f ms\n", dump_save * 1000
    printf "  the second read of the twice-read dump  %8.2f ms\n", twice_second * 1000
    printf "hashing 5 MiB in 128 KiB pieces, in memory (MD5 on a thread of its own)\n"
    printf "  CRC-32 alone                            %8.2f ms  %7.1f MiB/s\n", crc_alone * 1000, mib / crc_alone
    printf "  CRC-32, MD5, SHA-1 and SHA-256          %8.2f ms  %7.1f MiB/s  %.0f %% of the dump vouched by the checksum\n", hashing * 1000, mib / hashing, 100 * hashing / dump
    printf "  memory: baseline %d KiB, peak %d KiB, growth %d KiB (image %d KiB)\n", base, peak, peak - base, size / 1024
}'
