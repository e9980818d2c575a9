#!/usr/bin/env bash
# Runs a Windows test program under Wine for ctest (the cross build's
# CMAKE_CROSSCOMPILING_EMULATOR), passing its output and exit status through.
#
# Once in a long while Wine fails to start a program at all: it ends at once with a failing
# status and not one byte of output, before the program's own code ran (seen once in about
# 2,000 runs, under load). Such a start, and only such a start, is tried once more, and the
# log names the program. A program that printed anything, or took longer, failed on its own
# and fails the run as it did.
set -uo pipefail
output="$(mktemp "${TMPDIR:-/tmp}/kestrel-wine-run.XXXXXX")"
trap 'rm -f "$output"' EXIT
quick_limit_us=2000000  # "at once": a started test program prints within this time

run_once() {
    local began=${EPOCHREALTIME/./}
    wine "$@" >"$output" 2>&1
    status=$?
    elapsed=$((${EPOCHREALTIME/./} - began))
    cat "$output"
}

run_once "$@"
if ((status != 0)) && [[ ! -s "$output" ]] && ((elapsed < quick_limit_us)); then
    echo "wine-run.sh: Wine did not start $1 (status $status after $((elapsed / 1000)) ms, no output); running it once more" >&2
    run_once "$@"
fi
exit "$status"
