#pragma once
// Getting a good image from a cartridge whose reads differ: only the small pieces where
// two reads differed are read again, until the last reads of a piece agree, and each unit
// takes the value most reads gave. A vote settles bytes but vouches for nothing: the
// settled image is checked like any other.

#include <cstdint>
#include <functional>
#include <vector>

namespace kestrel {

// Reads `length` image bytes from `offset` of the cartridge into `out`; false when the
// read failed.
using RangeReader =
    std::function<bool(std::uint32_t offset, std::uint32_t length, std::uint8_t* out)>;

struct SettleLimits {
    std::uint32_t piece_bytes = 4096;  // re-read in pieces this small
    unsigned max_reads = 8;            // reads of a piece, the two first included
    std::uint32_t unit_bytes = 1;      // votes are on whole units: MD 2, SMS 1
};

enum class SettleOutcome {
    Settled,      // every differing piece settled
    NeverAgreed,  // a piece's last reads still differed after max_reads reads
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
