#!/usr/bin/env python3
"""An independent TorrentZip writer, from the published rules alone, to check Kestrel's
against: zlib's raw deflate at level 9 (windowBits -15, memLevel 8, default strategy), the
entries sorted by lower-case name, DOS time 0xBC00 and date 0x2198, flag 2, version needed
20, made by 0, no extra field, no data descriptor, attributes 0, and the comment
"TORRENTZIPPED-" with the CRC-32 of the central directory in upper-case hexadecimal.

Usage: torrentzip_reference.py OUTPUT.zip NAME=FILE [NAME=FILE ...]
       torrentzip_reference.py --fixture FOLDER
The second form writes two made-up images and their archive into FOLDER, for a build whose
tests cannot run Python (the Windows build under Wine) to compare its archive with.
"""
import struct
import sys
import zlib


def deflated(data):
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15, 8, zlib.Z_DEFAULT_STRATEGY)
    return compressor.compress(data) + compressor.flush()


def made_up_image(size, seed):
    """Bytes as varied as a ROM's: runs, repeats and noise from a small generator."""
    state = seed
    data = bytearray()
    while len(data) < size:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        kind = state >> 28
        if kind < 3:
            data += bytes([state & 0xFF]) * (1 + (state >> 8) % 64)
        elif kind < 6 and len(data) > 256:
            start = len(data) - 1 - (state >> 4) % 256
            data += data[start:start + 1 + (state >> 12) % 32]
        else:
            data += bytes([(state >> 16) & 0xFF])
    return bytes(data[:size])


def write_archive(output, entries):
    entries.sort(key=lambda entry: (entry[0].lower(), entry[0]))

    archive = bytearray()
    directory = bytearray()
    for name, data in entries:
        crc = zlib.crc32(data)
        packed = deflated(data)
        flags = 2 if all(b < 0x80 for b in name) else 2 | 0x800
        fields = struct.pack("<HHHHHIIIHH", 20, flags, 8, 0xBC00, 0x2198, crc, len(packed),
                             len(data), len(name), 0)
        offset = len(archive)
        archive += struct.pack("<I", 0x04034B50) + fields + name + packed
        directory += (struct.pack("<IH", 0x02014B50, 0) + fields +
                      struct.pack("<HHHII", 0, 0, 0, 0, offset) + name)
    comment = b"TORRENTZIPPED-%08X" % zlib.crc32(directory)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries),
                      len(directory), len(archive), len(comment))
    with open(output, "wb") as f:
        f.write(archive + directory + end + comment)


def main():
    if sys.argv[1] == "--fixture":
        folder = sys.argv[2]
        entries = []
        for name, size, seed in (("FixtureB.md", 96 * 1024, 1), ("fixture_a.sms", 64 * 1024, 2)):
            data = made_up_image(size, seed)
            with open(folder + "/" + name, "wb") as f:
                f.write(data)
            entries.append((name.encode("utf-8"), data))
        write_archive(folder + "/reference.zip", entries)
        return
    entries = []
    for argument in sys.argv[2:]:
        name, path = argument.split("=", 1)
        with open(path, "rb") as f:
            entries.append((name.encode("utf-8"), f.read()))
    write_archive(sys.argv[1], entries)


if __name__ == "__main__":
    main()
