#pragma once
// What the core reports of how a dump was verified: a DAT that knows the image, the source
// that vouched for it, and the second read when nothing did.

#include <cstdint>
#include <string>

#include "catalog/dat_library.h"

namespace kestrel {

// A loaded DAT lists the image as a good dump: its size and every hash the entry holds
// agree, and `hash` is the strongest of them.
struct DatVerified {
    std::string game;  // the DAT's game name
    std::string rom;   // the DAT's rom name, a file name for the image
    std::string dat_name;
    std::string dat_version;
    DatHash hash = DatHash::Crc32;
};

// A DAT entry has the image's size and CRC-32, but its stronger hash `hash` differs: the
// image is not that game's known-good dump, and the entry vouches for nothing.
struct DatConflictFound {
    std::string game;
    std::string rom;
    std::string dat_name;
    std::string dat_version;
    DatHash hash = DatHash::Sha1;
};

// The events of what the DATs say of an image.
DatVerified dat_verified(const DatMatch& match);
DatConflictFound dat_conflict_found(const DatConflict& conflict);

// What vouched for a saved image, strongest first. A DAT conflict leaves only the second
// read: the catalogue's CRC-32 and the header's checksum are as easy to forge as the DAT's
// CRC-32 the image already fooled.
enum class DumpWitness {
    Dat,               // a DAT lists it
    CatalogImageCrc,   // SMS: the catalogue's image CRC-32
    InternalChecksum,  // the header's checksum matches
    SecondRead,        // nothing knows it, but the cartridge read the same twice
    Nothing,           // nothing knows it and it was read once (second read switched off)
};

struct DumpVouched {
    DumpWitness witness;
};

// Whether a witness vouches for the bytes: a DAT, the catalogue's CRC-32 or the checksum. Two
// reads that agree settle bytes but vouch for nothing.
bool witness_verifies(DumpWitness witness);

// Machine names, as the JSON reports and the dump history spell them:
// "dat", "catalogue", "checksum", "second_read", "nothing".
const char* witness_name(DumpWitness witness);
// "crc32", "md5", "sha1", "sha256".
const char* dat_hash_name(DatHash hash);

// Nothing vouched for the image: the cartridge is read once more to compare.
struct SecondReadStarted {
    std::uint32_t size;
};

// The second read found `count` bytes that differ from the first, the first of them at
// `first_offset`: the cartridge does not read the same twice, and nothing is saved.
struct SecondReadDiffers {
    std::uint32_t count;
    std::uint32_t first_offset;
};

}  // namespace kestrel
