#!/usr/bin/env bash
# Dumps 5 MiB of an MD cartridge through a mounted kestrel-sim with the program's own dumping
# core, and copies the same 5 MiB with dd (direct I/O, 128 KiB blocks), alternating, several
# runs each. Prints the medians and their ratios to the floor of the work, measured in the
# same run: the largest of
#   - the durable dd copy (conv=fdatasync) into the same folder;
#   - MD5 alone over the image in memory on one core (CPU time);
#   - the CPU time of the plain dd read (dd's own, from wait4, and the simulator's, from its
#     threads' schedstat) plus that of the four hashes over the image in memory, shared
#     among the machine's cores.
# Targets: a dump vouched for by the checksum or by a DAT within 1.35 x the floor; a dump
# read twice within 1.35 x (the floor + read_rom alone); kestrel-cli dump as a whole process
# within 0.70 x the sequential peer (dd conv=fdatasync, then rhash of the copy). It also
# prints the hashing's share of the dump and whether the reads were held back (the dump's
# read phase next to read_rom alone).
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
bench="$build/bench/kestrel-dump-bench"
cores="$(nproc)"
if ! command -v rhash >/dev/null; then
    echo "dump_benchmark.sh: rhash is not installed (Debian's rhash, scripts/install-deps.sh)." >&2
    exit 1
fi
cli=""
if cmake --build "$build" -j 2 --target kestrel-cli >/dev/null 2>&1; then
    cli="$build/cli/kestrel-cli"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrel-bench-XXXXXX")"
mount_point="$work/dumper"
sim_pid=""
cleanup() {
    fusermount3 -u "$mount_point" 2>/dev/null || true
    if [[ -n "$sim_pid" ]]; then
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

mkdir -p "$mount_point"
"$build/sim/kestrel-demo-cartridge" md "$size" "$work/bench.md"
# In the foreground, so that its CPU time can be read off its threads.
"$build/sim/kestrel-sim" -f --console md --label "KESTREL BENCH" "$work/bench.md" \
    "$mount_point" 2>/dev/null &
sim_pid=$!
for ((wait = 0; wait < 100; wait++)); do
    findmnt -rn "$mount_point" >/dev/null && break
    sleep 0.1
done
if ! findmnt -rn "$mount_point" >/dev/null; then
    echo "dump_benchmark.sh: kestrel-sim did not mount $mount_point" >&2
    exit 1
fi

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

# The simulator's CPU time so far, in nanoseconds: the sum over its threads.
sim_cpu_ns() {
    cat /proc/"$sim_pid"/task/*/schedstat | awk '{ sum += $1 } END { printf "%d\n", sum }'
}

# One plain dd read, timed by dd, with the CPU time of both processes: dd's from wait4 and
# the simulator's from its threads' schedstat.
plain_read() {
    local before after dd_cpu
    before="$(sim_cpu_ns)"
    dd_cpu="$(field cpu_seconds "$("$bench" cpu dd if="$mount_point/DUMP.ROM" iflag=direct \
        bs=128K count="$pieces" of=/dev/null 2>"$work/dd.err")")"
    after="$(sim_cpu_ns)"
    plain_dd+=("$(LC_ALL=C sed -n 's/.* copied, \([0-9.e-]*\) s,.*/\1/p' "$work/dd.err")")
    plain_dd_cpu+=("$dd_cpu")
    plain_sim_cpu+=("$(awk -v a="$before" -v b="$after" 'BEGIN { print (b - a) / 1e9 }')")
    plain_read_cpu+=("$(awk -v a="$before" -v b="$after" -v d="$dd_cpu" \
        'BEGIN { print d + (b - a) / 1e9 }')")
}

crc_alone=() md5_alone=() sha1_alone=() sha256_alone=() hashes_cpu=() hashing=()
plain_dd=() plain_dd_cpu=() plain_sim_cpu=() plain_read_cpu=() durable_dd=() reads=()
cli_times=() peer_times=()
dump=() dump_find=() dump_read=() dump_save=() dat_dump=() twice=() twice_second=()
dump_output=""
# One durable dd copy into a new file, timed by dd.
durable_copy() {
    rm -f "$work/dd.md"
    durable_dd+=("$(dd_copy of="$work/dd.md" conv=fdatasync)")
}
# The sequential peer of kestrel-cli dump, as whole processes: a durable dd copy, then the
# four hashes of the copy by rhash.
peer_copy() {
    rm -f "$work/peer.md"
    local start
    start="$(now)"
    dd if="$mount_point/DUMP.ROM" iflag=direct bs=128K count="$pieces" of="$work/peer.md" \
        conv=fdatasync 2>/dev/null
    rhash --crc32 --md5 --sha1 --sha256 "$work/peer.md" >"$work/peer.hashes"
    peer_times+=("$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')")
    if ! grep -qi "$crc" "$work/peer.hashes"; then
        echo "dump_benchmark.sh: rhash did not give the image's CRC-32:" >&2
        cat "$work/peer.hashes" >&2
        exit 1
    fi
}
# One dump by the core into a new file; prints kestrel-dump-bench's figures.
core_dump() {
    rm -f "$work/dumped.md"
    "$bench" dump "$size" "$work/dumped.md" "$@"
}

for ((run = 1; run <= runs; run++)); do
    plain_read
    reads_output="$("$bench" reads "$size")"
    reads+=("$(field read_seconds "$reads_output")")
    hash_output="$("$bench" hashes "$size")"
    crc_alone+=("$(field crc_seconds "$hash_output")")
    md5_alone+=("$(field md5_seconds "$hash_output")")
    sha1_alone+=("$(field sha1_seconds "$hash_output")")
    sha256_alone+=("$(field sha256_seconds "$hash_output")")
    hashes_cpu+=("$(field hashes_cpu_seconds "$hash_output")")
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
        peer_copy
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

cli_median=0 peer_median=0
if [[ -n "$cli" ]]; then
    cli_median="$(median_of "${cli_times[@]}")"
    peer_median="$(median_of "${peer_times[@]}")"
fi
awk -v runs="$runs" -v durable_runs="${#durable_dd[@]}" -v size="$size" -v pieces="$pieces" \
    -v cores="$cores" \
    -v plain_dd="$(median_of "${plain_dd[@]}")" -v reads="$(median_of "${reads[@]}")" \
    -v plain_dd_cpu="$(median_of "${plain_dd_cpu[@]}")" \
    -v plain_sim_cpu="$(median_of "${plain_sim_cpu[@]}")" \
    -v plain_read_cpu="$(median_of "${plain_read_cpu[@]}")" \
    -v durable_dd="$(median_of "${durable_dd[@]}")" \
    -v dump="$(median_of "${dump[@]}")" -v dump_find="$(median_of "${dump_find[@]}")" \
    -v dump_read="$(median_of "${dump_read[@]}")" -v dump_save="$(median_of "${dump_save[@]}")" \
    -v dat_dump="$(median_of "${dat_dump[@]}")" -v twice="$(median_of "${twice[@]}")" \
    -v twice_second="$(median_of "${twice_second[@]}")" -v cli="$cli_median" \
    -v peer="$peer_median" \
    -v crc_alone="$(median_of "${crc_alone[@]}")" -v md5_alone="$(median_of "${md5_alone[@]}")" \
    -v sha1_alone="$(median_of "${sha1_alone[@]}")" \
    -v sha256_alone="$(median_of "${sha256_alone[@]}")" \
    -v hashes_cpu="$(median_of "${hashes_cpu[@]}")" -v hashing="$(median_of "${hashing[@]}")" \
    -v base="$(field baseline_rss_kib "$dump_output")" \
    -v peak="$(field peak_rss_kib "$dump_output")" '
function verdict(ratio, target) { return ratio <= target ? "met" : "MISSED" }
BEGIN {
    mib = size / 1048576
    shared = (plain_read_cpu + hashes_cpu) / cores
    floor = durable_dd
    floor_is = "the durable dd"
    if (md5_alone > floor) { floor = md5_alone; floor_is = "MD5 alone" }
    if (shared > floor) { floor = shared; floor_is = "the CPU time shared among the cores" }
    printf "5 MiB MD dump through kestrel-sim, median of %d runs each (durable dd: %d runs), %d cores\n", runs, durable_runs, cores
    printf "the floor\n"
    printf "  dd iflag=direct bs=128K conv=fdatasync  %8.2f ms\n", durable_dd * 1000
    printf "  MD5 alone in memory, one core (CPU)     %8.2f ms\n", md5_alone * 1000
    printf "  (dd read CPU %.2f ms + four hashes CPU %.2f ms) / %d cores %8.2f ms\n", plain_read_cpu * 1000, hashes_cpu * 1000, cores, shared * 1000
    printf "  floor: %s                %8.2f ms\n", floor_is, floor * 1000
    printf "dumps (a new file, flushed, the four hashes)\n"
    printf "  vouched by the checksum                 %8.2f ms  %7.1f MiB/s  ratio to the floor %.2f  target 1.35  %s\n", dump * 1000, mib / dump, dump / floor, verdict(dump / floor, 1.35)
    printf "  vouched by a DAT                        %8.2f ms  %7.1f MiB/s  ratio to the floor %.2f  target 1.35  %s\n", dat_dump * 1000, mib / dat_dump, dat_dump / floor, verdict(dat_dump / floor, 1.35)
    printf "  read a second time                      %8.2f ms  %7.1f MiB/s  ratio to floor + read_rom (%.2f ms) %.2f  target 1.35  %s\n", twice * 1000, mib / twice, (floor + reads) * 1000, twice / (floor + reads), verdict(twice / (floor + reads), 1.35)
    printf "whole processes\n"
    if (cli > 0) {
        printf "  dd conv=fdatasync, then rhash of the copy %6.2f ms\n", peer * 1000
        printf "  kestrel-cli dump                        %8.2f ms  ratio %.2f  target 0.70  %s\n", cli * 1000, cli / peer, verdict(cli / peer, 0.70)
    } else {
        printf "  kestrel-cli dump                        not built\n"
    }
    printf "reads\n"
    printf "  dd iflag=direct bs=128K of=/dev/null    %8.2f ms  %7.1f MiB/s  CPU: dd %.2f ms, simulator %.2f ms\n", plain_dd * 1000, mib / plain_dd, plain_dd_cpu * 1000, plain_sim_cpu * 1000
    printf "  %d reads of 128 KiB, read_rom alone     %8.2f ms  %7.1f MiB/s  ratio to dd %.2f\n", pieces, reads * 1000, mib / reads, reads / plain_dd
    printf "  the dump'"'"'s %d reads (written, hashed beside) %5.2f ms  held back: %.2f x read_rom alone\n", pieces, dump_read * 1000, dump_read / reads
    printf "phases of the dump vouched by the checksum\n"
    printf "  find the dumper, image buffer, file     %8.2f ms\n", dump_find * 1000
    printf "  %d reads                                %8.2f ms\n", pieces, dump_read * 1000
    printf "  last writes and hashes, checks, flush, rename %5.2f ms\n", dump_save * 1000
    printf "  the second read of the twice-read dump  %8.2f ms\n", twice_second * 1000
    printf "hashing 5 MiB in 128 KiB pieces, in memory\n"
    printf "  CPU, one core: CRC-32 %.2f ms, MD5 %.2f ms, SHA-1 %.2f ms, SHA-256 %.2f ms\n", crc_alone * 1000, md5_alone * 1000, sha1_alone * 1000, sha256_alone * 1000
    printf "  the four, CPU                           %8.2f ms  %.0f %% of the dump vouched by the checksum\n", hashes_cpu * 1000, 100 * hashes_cpu / dump
    printf "  the dump'"'"'s hasher (two threads), wall      %8.2f ms  %.0f %% of the dump vouched by the checksum\n", hashing * 1000, 100 * hashing / dump
    printf "  memory: baseline %d KiB, peak %d KiB, growth %d KiB (image %d KiB)\n", base, peak, peak - base, size / 1024
}'
