#!/usr/bin/env bash
# Unpacks the Debian sources of the libraries that Debian ships for Linux only, for the
# MinGW-w64 cross build, which compiles them: expat (reads XML DAT files) into
# /usr/local/src/expat, libdeflate (CRC-32) into /usr/local/src/libdeflate, nettle (MD5,
# SHA-1, SHA-256) into /usr/local/src/nettle, libarchive (zip and 7z archives) into
# /usr/local/src/libarchive, xz-utils (liblzma, for 7z) into /usr/local/src/xz-utils and
# SQLite (the hash cache) into /usr/local/src/sqlite3. The versions are those of the installed -dev
# packages, so both builds run the same code; when the archive does not serve that
# version's files, the newest one it does (scripts/fetch-debian-source.sh says which).
#
# Usage: scripts/fetch-windows-sources.sh   (as root; a source already unpacked is kept)
set -euo pipefail
fetch="$(dirname "${BASH_SOURCE[0]}")/fetch-debian-source.sh"

# fetch SOURCE-PACKAGE DEV-PACKAGE FILE-THAT-SHOWS-IT-IS-THERE
fetch() {
    local dest="/usr/local/src/$1"
    [[ -f "$dest/$3" ]] && return 0
    "$fetch" "$1" "$(dpkg-query -W -f='${Version}' "$2")" "$dest"
}
fetch expat libexpat1-dev expat/lib/xmlparse.c
fetch libdeflate libdeflate-dev lib/crc32.c
fetch nettle nettle-dev sha256-compress.c
fetch libarchive libarchive-dev libarchive/archive_read_support_format_7zip.c
fetch xz-utils liblzma-dev src/liblzma/lz/lz_decoder.c
fetch sqlite3 libsqlite3-dev tool/mksqlite3c.tcl
