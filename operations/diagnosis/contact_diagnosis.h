#pragma once
// When two reads of a cartridge differ (or a read differs from a known-good image): which
// contact the differences point at, named only when the numbers carry it
// (diagnosis_thresholds.h), with counts for the rest.

#include <cstdint>
#include <optional>
#include <vector>

#include "device/console.h"
#include "operations/diagnosis/dirty_contact.h"

namespace kestrel {

// What to tell the user to do.
enum class DiagnosisAdvice {
    None,                // the images agree and neither names a stuck line
    CleanNamedContacts,  // clean the suspects' contacts and reseat the cartridge
    CheckSeating,        // no data in whole pieces: reseat; /CE, /OE or +5V do not arrive
    CleanAndReseat,      // too weak to name a line: clean the contacts and reseat
};

struct Diagnosis {
    Console console = Console::MD;
    std::uint32_t size = 0;         // bytes compared
    std::uint32_t piece_bytes = 0;  // bytes per piece of piece_differences
    std::uint64_t differing_bytes = 0;
    std::uint64_t differing_units = 0;  // MD words, SMS bytes
    std::optional<std::uint32_t> first_difference;
    std::vector<std::uint32_t> piece_differences;  // differing bytes of each piece, in order
    // Differing bytes past the ROM's end that an MD header gives: fill, left out.
    std::uint64_t differing_past_rom_end = 0;
    std::vector<Suspect> suspects;
    DiagnosisAdvice advice = DiagnosisAdvice::None;
};

// Diagnoses `read` against `other` (a second read of the same cartridge or a known-good
// image), `size` bytes each from ROM address 0. Directions go from `other` to `read`:
// "0→1" means `read` holds 1 where `other` holds 0. Each image is checked alone as well
// (single_read_check.h), so a stuck line shows even where both reads agree.
Diagnosis diagnose_reads(Console console, const std::uint8_t* read, const std::uint8_t* other,
                         std::uint32_t size);

// One image on its own: the single-read checks alone.
Diagnosis diagnose_image(Console console, const std::uint8_t* image, std::uint32_t size);

}  // namespace kestrel
