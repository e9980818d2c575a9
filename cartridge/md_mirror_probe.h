#pragma once
// Finding a Mega Drive ROM's size on the bus: address lines above the ROM's own are not
// decoded, so a 1 MiB ROM shows again at 1 MiB. The probe compares samples of the space
// below a power of two with the space above it and cross-checks the header's size.
//
// What it does not take for ROM: samples that are one word over and over (open bus, its
// last value, 0xFF padding) and samples with one flat byte lane (an 8-bit save chip); they
// neither confirm nor deny a mirror. A size that is not a power of two (1.5, 2.5, 3 MiB:
// two chips, the smaller one repeated, A B C C) is never rounded: it is checked by the
// repeat of its upper chip.

#include <cstdint>
#include <optional>

#include "cartridge/bus_reader.h"
#include "cartridge/size_check.h"

namespace kestrel {

struct AddressRange {
    std::uint32_t first = 0;  // both inclusive
    std::uint32_t last = 0;
};

struct MdMirrorReport {
    SizeCheck check = SizeCheck::Inconclusive;
    // The smallest power of two, 8 KiB to 8 MiB, above which the samples repeat the ROM.
    std::optional<std::uint32_t> bus_size;
};

// Probes the bus and compares with `header_size` (the header's size, after
// md_header_rom_size). Samples overlapping `save_memory` (the header's save memory
// window) are left out, so that a word-wide save chip above the ROM hides no mirror.
//
// A power-of-two header size is confirmed when the bus repeats at exactly that size. Any
// other size S, between the powers of two P and 2P, is confirmed when the bytes from S
// repeat those from P (the upper chip shows again) and the bus shows no repeat other
// than at 2P.
MdMirrorReport probe_md_mirror(BusReader& bus, std::optional<std::uint32_t> header_size,
                               std::optional<AddressRange> save_memory = std::nullopt);

}  // namespace kestrel
