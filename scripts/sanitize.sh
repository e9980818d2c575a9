#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers, and runs the fuzz targets for a while.
# Usage: scripts/sanitize.sh [asan] [tsan] [fuzz]     (no stage named: all three)
#
#   asan  the whole native suite with AddressSanitizer and UndefinedBehaviorSanitizer
#         (gcc, -O1 -g1) in build-asan/
#   tsan  the job, operation, command-line and end-to-end tests with ThreadSanitizer in
#         build-tsan/ (the ctest labels of their test folders)
#   fuzz  every fuzz target of tests/fuzz/ built with clang's libFuzzer in build-fuzz/,
#         each run from its seed corpus for the seconds fuzz_seconds gives it, or for
#         KESTREL_FUZZ_SECONDS each when that is set
#
# Any sanitizer report, failing test or fuzz crash fails the script. A fuzz crash is left
# as build-fuzz/crashes/<target>/crash-*; copy it into tests/fuzz/regressions/<target>/ so
# the normal test run replays it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${KESTREL_JOBS:-2}"

stages=("$@")
[[ ${#stages[@]} -eq 0 ]] && stages=(asan tsan fuzz)

"$root/scripts/install-deps.sh" --sanitize

# The sanitizer runtimes must see every report: no recovery, and a report is a failure.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp:second_deadlock_stack=1:exitcode=66"

# configure <folder> <cmake options...>: configures a sanitizer build of the whole tree.
configure() {
    local dir="$1"
    shift
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DKESTREL_HARDENING=OFF \
        -DKESTREL_BENCHMARKS=OFF "$@" >/dev/null
}

# A report needs functions, files and lines, which -g1 keeps; the rest of the debug
# information (-g) took a quarter to a third of the sanitizer builds' compile time.
debug_info="-g1"

stage_asan() {
    local dir="$root/build-asan"
    local flags="-O1 $debug_info -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
    configure "$dir" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
        -DCMAKE_C_FLAGS_DEBUG="$flags" -DCMAKE_CXX_FLAGS_DEBUG="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
    cmake --build "$dir" -j "$jobs"
    # The install check looks for build paths in the programs, which the sanitizers'
    # own metadata holds; a sanitizer build is never installed.
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" -LE '^install$'
}

stage_tsan() {
    local dir="$root/build-tsan"
    local flags="-O1 $debug_info -fno-omit-frame-pointer -fsanitize=thread"
    local folders=(jobs operations cli e2e) folder
    configure "$dir" -G "Unix Makefiles" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
        -DCMAKE_C_FLAGS_DEBUG="$flags" -DCMAKE_CXX_FLAGS_DEBUG="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
    # Only those test folders are built, with what they depend on: the rest of the suite
    # would be compiled for nothing.
    for folder in "${folders[@]}"; do
        make -C "$dir/tests/$folder" -j "$jobs" --no-print-directory >/dev/null
    done
    # Labels are the test folders' names (tests/CMakeLists.txt), so tests added to these
    # folders later are picked up without changes here.
    local labels="${folders[*]}"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" -L "^(${labels// /|})\$"
}

# fuzz_seconds <target>: how long a target runs. Measured in 60-second runs on two cores:
# the DAT and catalogue readers still found new paths at the end; the command blocks
# found their last after about 20 s, the MD header after 16 s, the arguments and the SMS
# header within a second. A target not listed here gets 60 s.
fuzz_seconds() {
    if [[ -n "${KESTREL_FUZZ_SECONDS:-}" ]]; then
        echo "$KESTREL_FUZZ_SECONDS"
        return
    fi
    case "$1" in
        dat_files) echo 120 ;;
        catalog_rows) echo 90 ;;
        command_blocks) echo 45 ;;
        md_header) echo 30 ;;
        cli_arguments | sms_header) echo 15 ;;
        *) echo 60 ;;
    esac
}

stage_fuzz() {
    local dir="$root/build-fuzz"
    local flags="-O1 $debug_info -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
    configure "$dir" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DKESTREL_FUZZ=ON -DKESTREL_WITH_QT=OFF \
        -DCMAKE_C_FLAGS_DEBUG="$flags" -DCMAKE_CXX_FLAGS_DEBUG="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
    cmake --build "$dir" -j "$jobs" --target kestrel_fuzz_targets
    # A fuzzer runs on one core: the targets run side by side, as many at once as there
    # are jobs, longest first so that the lanes end together, and are reported in order
    # once all have ended.
    local program name names running=0
    mapfile -t names < <(for program in "$dir"/tests/fuzz/fuzz_*; do
        name="${program##*/fuzz_}"
        echo "$(fuzz_seconds "$name") $name"
    done | sort -k1,1nr -k2 | cut -d' ' -f2)
    for name in "${names[@]}"; do
        fuzz_one "$dir" "$name" "$(fuzz_seconds "$name")" &
        running=$((running + 1))
        if ((running >= jobs)); then
            wait -n || true
            running=$((running - 1))
        fi
    done
    wait || true
    local failed=0
    for name in "${names[@]}"; do
        echo "== fuzz $name ($(fuzz_seconds "$name") s)"
        if [[ "$(cat "$dir/crashes/$name.status")" != 0 ]]; then
            tail -n 60 "$dir/crashes/$name.log"
            failed=1
        fi
        grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|#[0-9]+.*DONE)' \
            "$dir/crashes/$name.log" || true
    done
    return "$failed"
}

# fuzz_one <build folder> <target> <seconds>: one target's run, its output in
# crashes/<target>.log and its exit status in crashes/<target>.status.
fuzz_one() {
    local dir="$1" name="$2" seconds="$3" status=0
    # The seed corpus stays as it is in the repository; the run grows a copy of it
    # (libFuzzer adds new inputs to the first folder).
    local work="$dir/corpus/$name"
    mkdir -p "$work" "$dir/crashes/$name"
    local inputs=("$work" "$root/tests/fuzz/corpus/$name")
    [[ -d "$root/tests/fuzz/regressions/$name" ]] && inputs+=("$root/tests/fuzz/regressions/$name")
    # libFuzzer's default length limit is the longest seed's; DAT inputs may grow to
    # nesting tens of thousands deep, as hostile files do.
    local max_len=()
    [[ $name == dat_files ]] && max_len=(-max_len=262144)
    "$dir/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 "${max_len[@]}" \
        -artifact_prefix="$dir/crashes/$name/" "${inputs[@]}" \
        2>"$dir/crashes/$name.log" || status=$?
    echo "$status" >"$dir/crashes/$name.status"
}

for stage in "${stages[@]}"; do
    case "$stage" in
        asan | tsan | fuzz) ;;
        *) echo "unknown stage: $stage (asan, tsan or fuzz)" >&2; exit 2 ;;
    esac
    start=$SECONDS
    echo "== $stage"
    "stage_$stage"
    echo "== $stage passed in $((SECONDS - start)) s"
done
