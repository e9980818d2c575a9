#!/usr/bin/env bash
# Renders the console pictures (app/images/*.svg) to the 256 x 256 PNG files that the
# program embeds. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if ! command -v rsvg-convert >/dev/null; then
    "$root/scripts/install-deps.sh"
fi
for svg in "$root"/app/images/*.svg; do
    rsvg-convert --width 256 --height 256 --format png --output "${svg%.svg}.png" "$svg"
    echo "rendered ${svg%.svg}.png"
done
