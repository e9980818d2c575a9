#pragma once
// What the core reports of a cartridge's serial looked up in the loaded DATs, before a dump:
// the games it names, and the ROM size they agree on with what the bus said of it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cartridge/size_check.h"

namespace kestrel {

// One DAT entry with the cartridge's serial.
struct DatCandidate {
    std::string game;  // the DAT's game name, UTF-8
    std::string dat_name;
    std::string dat_version;
    std::uint64_t size = 0;            // bytes
    std::vector<std::string> regions;  // as the game's name writes them ("USA", "Europe")
    bool region_agrees = false;        // the header's region codes include one of them
};

enum class DatSerialResult {
    NotListed,  // no entry of a DAT serving the console has the serial
    Found,      // `candidates` have it
    Shared,     // a placeholder, or written on too many different titles to name the game
};

// The header's serial looked up in the DATs serving the console. Reported after the header,
// only when such a DAT carries serials at all.
struct DatSerialLooked {
    DatSerialResult result = DatSerialResult::NotListed;
    std::string serial;                    // as compared: "T-48073-00"; SMS: the product number
    std::size_t entries = 0;               // how many entries have it
    std::vector<DatCandidate> candidates;  // Found: those whose region agrees first
    // Found: pre-release or re-release versions that have the serial too, left out of the
    // candidates because retail entries have it.
    std::size_t others = 0;
    // The size every candidate has, when they agree on one a dump can read.
    std::optional<std::uint32_t> dat_size;
    SizeCheck bus_check = SizeCheck::Inconclusive;  // what the bus said of dat_size
    std::optional<std::uint32_t> bus_size;          // the bus's size, where it contradicts
    // The ROM size this leads to: dat_size, or bus_size where the bus contradicts dat_size.
    std::optional<std::uint32_t> rom_size;
};

}  // namespace kestrel
