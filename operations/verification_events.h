#pragma once
// What the core reports of how a dump was verified: a DAT that knows the image, the source
// that vouched for it, and the second read when nothing did.

#include <cstdint>
#include <string>

namespace kestrel {

// A loaded DAT lists the image's size and CRC-32 as a good dump.
struct DatVerified {
    std::string game;  // the DAT's game name
    std::string rom;   // the DAT's rom name, a file name for the image
    std::string dat_name;
    std::string dat_version;
};

// What vouched for a saved image, strongest first.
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
