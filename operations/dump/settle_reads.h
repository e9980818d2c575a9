#pragma once
// Getting a good image from a cartridge whose reads differ: only the small pieces where
// two reads differed are read again, and each unit that differed settles on its own, by
// the value most reads gave, once its last reads agree. A dirty contact that strikes a few
// words of every read thus settles, where a whole piece would seldom read the same twice.
// A vote settles bytes but vouches for nothing: the settled image is checked like any
// other.

#include <cstdint>
#include <functional>
#include <vector>

namespace kestrel {

// Reads `length` image bytes from `offset` of the cartridge into `out`; false when the
// read failed.
using RangeReader =
    std::function<bool(std::uint32_t offset, std::uint32_t length, std::uint8_t* out)>;

struct SettleLimits {
    std::uint32_t piece_bytes = 512;  // re-read in pieces this small
    unsigned max_reads = 8;           // reads of a unit, the two first included
    std::uint32_t unit_bytes = 1;     // votes are on whole units: MD 2, SMS 1
    // A unit settles when its last two reads agree and their value was read at least this
    // many times more often than any other. With 2, a unit whose first two reads differed
    // settles wrong only when the wrong value comes twice more before the right one leads,
    // about p² for a unit that reads wrong with probability p, where "the last two agree"
    // alone would take p/2.
    unsigned lead = 2;
};

enum class SettleOutcome {
    Settled,      // every differing unit settled
    NeverAgreed,  // a unit of a piece had not settled after max_reads reads
    ReadFailed,   // a re-read failed
};

struct SettleResult {
    SettleOutcome outcome = SettleOutcome::Settled;
    std::vector<std::uint8_t> image;  // Settled: the settled image
    std::uint32_t rereads = 0;        // reads made beyond the first two
    std::uint32_t pieces = 0;         // pieces that differed and were read again
    std::uint32_t failed_offset = 0;  // NeverAgreed, ReadFailed: the piece's offset
};

// Settles `first` and `second`, two reads of `size` bytes, by re-reading through `read`
// the pieces in which they differ.
SettleResult settle_reads(const std::uint8_t* first, const std::uint8_t* second, std::uint32_t size,
                          const RangeReader& read, const SettleLimits& limits = {});

}  // namespace kestrel
