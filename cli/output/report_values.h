#pragma once
// Values that the text and the JSON output spell alike.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/dat_consoles.h"
#include "device/console.h"
#include "device/image_hashes.h"
#include "operations/cartridge_header_events.h"
#include "operations/library/verify_image.h"
#include "operations/verification_events.h"

namespace kestrel::cli {

// "0x0a1b2c3d": CRC-32s and keys as the catalogue files and the window write them.
std::string hex32(std::uint32_t value);
// Why an image file could not be read: "no such file", "the file is empty"...
std::string file_failure_text(VerifyFailure failure);
// "0x1a2b": header checksums.
std::string hex16(std::uint16_t value);

// A save game's name, or "an unknown game (no header)" for a game known by nothing.
std::string save_game_name(const std::string& name);

// "md" or "sms", as the command line spells the console.
const char* console_name(Console console);

// A header title's raw bytes as UTF-8: ASCII as it is, Shift-JIS converted, anything else
// with '?' for each byte outside ASCII.
std::string header_title(const std::string& raw);
// "Japan", "Americas", "Europe" as the header names them; empty when it names none.
std::vector<std::string> md_region_names(const MdRegions& regions);
// "SMS Japan", ...; "not stated" for an unknown region code.
std::string sms_region_name(SmsRegion region);

// Machine names, for JSON: "header", "size_table", "paging_probe", "fixed_windows".
const char* size_source_name(RomSizeSource source);
// "confirms", "contradicts", "inconclusive", "read_failed".
const char* bus_check_name(SizeCheck check);
// "matches", "differs", "cannot_check".
const char* checksum_result_name(ChecksumCheck result);

// The consoles a DAT serves: "md", "sms"; none for a DAT of another system.
std::vector<std::string> dat_console_names(DatConsoles consoles);

// "SHA-1", "MD5", ...: the hash that decided, as a person reads it.
const char* dat_hash_text(DatHash hash);

// An image file a dump saved whole (or verify read), and what its checks found.
struct SavedImage {
    std::string path;
    std::uint32_t size = 0;
    ImageHashes hashes;
    std::optional<ChecksumChecked> checksum = std::nullopt;
    // SMS: the catalogue's CRC-32 of the whole image, and whether the image has it.
    std::optional<std::uint32_t> catalog_crc = std::nullopt;
    bool catalog_crc_matches = false;
    std::optional<DatVerified> verified = std::nullopt;  // the DAT that lists the image
    std::vector<DatConflictFound> conflicts = {};        // entries whose CRC-32 alone agrees
    DumpWitness witness = DumpWitness::Nothing;
    // The game Info named from the serial, when the image is not its known-good dump.
    std::optional<std::string> not_the_serials_game = std::nullopt;
    std::string entry = {};  // saved in an archive at `path`: the image's entry in it
};

}  // namespace kestrel::cli
