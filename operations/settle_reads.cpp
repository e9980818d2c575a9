/*
 * Builds one image from two reads by comparing them piece by piece and reading again only where
 * they differ. The first read is the starting image; a differing piece is read until two reads in
 * a row agree, then a vote over all its reads overwrites that part. A failed read or a piece that
 * runs out of reads ends the whole run with the image cleared.
 */
#include "operations/settle_reads.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace kestrel {
namespace {

// The value most reads gave each unit of a piece; a tie goes to the last reads, which
// agree.
void vote(const std::vector<std::vector<std::uint8_t>>& reads, std::uint32_t unit_bytes,
          std::uint8_t* out) {
    const std::uint32_t length = std::uint32_t(reads.front().size());
    for (std::uint32_t at = 0; at < length; at += unit_bytes) {
        const std::uint32_t bytes = std::min(unit_bytes, length - at);
        bool all_equal = true;
        for (const auto& r : reads)
            all_equal =
                all_equal && std::memcmp(r.data() + at, reads.front().data() + at, bytes) == 0;
        if (all_equal) {
            std::memcpy(out + at, reads.front().data() + at, bytes);
            continue;
        }
        // Candidates run from the newest read back, and only a strictly higher count replaces the
        // winner. For the values 5, 5, 7, 7 the 7 gets two votes first, and the 5 with its two
        // cannot displace it.
        const std::uint8_t* winner = reads.back().data() + at;
        std::size_t winner_votes = 0;
        for (auto candidate = reads.rbegin(); candidate != reads.rend(); ++candidate) {
            std::size_t votes = 0;
            for (const auto& r : reads)
                votes += std::memcmp(r.data() + at, candidate->data() + at, bytes) == 0;
            if (votes > winner_votes) {
                winner_votes = votes;
                winner = candidate->data() + at;
            }
        }
        std::memcpy(out + at, winner, bytes);
    }
}

}  // namespace

SettleResult settle_reads(const std::uint8_t* first, const std::uint8_t* second, std::uint32_t size,
                          const RangeReader& read, const SettleLimits& limits) {
    SettleResult result;
    result.image.assign(first, first + size);
    // Rounds the piece down to whole units, so no unit is split between pieces, but never below
    // one unit: with units of 2, 4097 becomes 4096 and 1 becomes 2. unit_bytes must not be 0.
    const std::uint32_t piece_bytes =
        std::max(limits.unit_bytes, limits.piece_bytes - limits.piece_bytes % limits.unit_bytes);
    for (std::uint32_t offset = 0; offset < size; offset += piece_bytes) {
        const std::uint32_t length = std::min(piece_bytes, size - offset);
        if (std::memcmp(first + offset, second + offset, length) == 0)
            continue;
        ++result.pieces;
        std::vector<std::vector<std::uint8_t>> reads = {
            {first + offset, first + offset + length}, {second + offset, second + offset + length}};
        for (;;) {
            // The two first reads count, so a limit of 8 allows six more.
            if (reads.size() >= limits.max_reads) {
                result.outcome = SettleOutcome::NeverAgreed;
                result.failed_offset = offset;
                result.image.clear();
                return result;
            }
            std::vector<std::uint8_t> again(length);
            ++result.rereads;
            if (!read(offset, length, again.data())) {
                result.outcome = SettleOutcome::ReadFailed;
                result.failed_offset = offset;
                result.image.clear();
                return result;
            }
            // Compared before the move below empties `again`.
            const bool agrees = again == reads.back();
            reads.push_back(std::move(again));
            if (agrees)
                break;
        }
        vote(reads, limits.unit_bytes, result.image.data() + offset);
    }
    return result;
}

}  // namespace kestrel
