#pragma once
// What a dump reports when its reads of the cartridge cannot vouch for it: which contacts
// the reads point at, and how the reads that differed were settled.

#include <cstdint>

#include "operations/diagnosis/contact_diagnosis.h"

namespace kestrel {

// The dump's reads diagnosed: two reads that differed, or (`reads_agree`) two that agreed
// but whose image alone names a stuck line, which a second read cannot vouch for.
struct ReadsDiagnosed {
    Diagnosis diagnosis;
    bool reads_agree = false;
};

// The pieces where the two reads differed were read again until their last reads agreed:
// `rereads` reads of `pieces` pieces. The settled image is checked like any other; the
// vote vouches for nothing.
struct ReadsSettled {
    std::uint32_t rereads = 0;
    std::uint32_t pieces = 0;
};

// The piece at `offset` still read differently after the most reads allowed: nothing is
// settled. `rereads` reads of `pieces` pieces were made.
struct ReadsNotSettled {
    std::uint32_t rereads = 0;
    std::uint32_t pieces = 0;
    std::uint32_t offset = 0;
};

}  // namespace kestrel
