#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
ctest --test-dir "${KESTREL_BUILD_DIR:-$root/build}" --output-on-failure -j "$(nproc)"
# The Windows build, tested under Wine (its Qt is built once and cached), and its archive.
"$root/scripts/test-windows.sh"
