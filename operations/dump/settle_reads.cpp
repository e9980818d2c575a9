#include "operations/dump/settle_reads.h"

#include <algorithm>
#include <cstring>

namespace kestrel {
namespace {

// One unit whose reads have not settled yet: where it lies in its piece, and the value of
// each read of it so far, unit_bytes each, in order.
struct OpenUnit {
    std::uint32_t at = 0;
    std::vector<std::uint8_t> values;
};

// The value of an open unit that settles it, or null: its last two reads agree, and no
// other value was read within `lead` reads as often.
const std::uint8_t* settled_value(const OpenUnit& unit, std::uint32_t unit_bytes, unsigned lead) {
    const std::size_t reads = unit.values.size() / unit_bytes;
    const std::uint8_t* last = unit.values.data() + (reads - 1) * unit_bytes;
    const std::uint8_t* before = last - unit_bytes;
    if (std::memcmp(last, before, unit_bytes) != 0)
        return nullptr;
    std::size_t last_votes = 0;
    for (std::size_t r = 0; r < reads; ++r)
        last_votes += std::memcmp(unit.values.data() + r * unit_bytes, last, unit_bytes) == 0;
    for (std::size_t r = 0; r < reads; ++r) {
        const std::uint8_t* other = unit.values.data() + r * unit_bytes;
        if (std::memcmp(other, last, unit_bytes) == 0)
            continue;
        std::size_t votes = 0;
        for (std::size_t s = 0; s < reads; ++s)
            votes += std::memcmp(unit.values.data() + s * unit_bytes, other, unit_bytes) == 0;
        if (last_votes < votes + lead)
            return nullptr;
    }
    return last;
}

// The units of a piece in which its two first reads differ.
std::vector<OpenUnit> differing_units(const std::uint8_t* first, const std::uint8_t* second,
                                      std::uint32_t length, std::uint32_t unit_bytes) {
    std::vector<OpenUnit> open;
    for (std::uint32_t at = 0; at < length; at += unit_bytes) {
        const std::uint32_t bytes = std::min(unit_bytes, length - at);
        if (std::memcmp(first + at, second + at, bytes) == 0)
            continue;
        OpenUnit unit{at, std::vector<std::uint8_t>(2 * unit_bytes, 0)};
        std::memcpy(unit.values.data(), first + at, bytes);
        std::memcpy(unit.values.data() + unit_bytes, second + at, bytes);
        open.push_back(std::move(unit));
    }
    return open;
}

// Two reads that agree can both be wrong, the same way: a dirty contact strikes a unit
// twice in a row as often as the square of its rate. The first re-read of a piece looks
// at every unit of it: one that agreed in the two first reads and not in this third is
// settled like the units that differed. Later re-reads open none, or a piece would go on
// as long as its reads strike new units.
void open_agreeing_units(const std::uint8_t* first, const std::uint8_t* second,
                         const std::uint8_t* third, std::uint32_t length, std::uint32_t unit_bytes,
                         std::vector<OpenUnit>& open) {
    for (std::uint32_t at = 0; at < length; at += unit_bytes) {
        const std::uint32_t bytes = std::min(unit_bytes, length - at);
        if (std::memcmp(first + at, second + at, bytes) != 0 ||
            std::memcmp(second + at, third + at, bytes) == 0)
            continue;
        OpenUnit unit{at, std::vector<std::uint8_t>(3 * unit_bytes, 0)};
        std::memcpy(unit.values.data(), first + at, bytes);
        std::memcpy(unit.values.data() + unit_bytes, second + at, bytes);
        std::memcpy(unit.values.data() + 2 * unit_bytes, third + at, bytes);
        open.push_back(std::move(unit));
    }
}

}  // namespace

SettleResult settle_reads(const std::uint8_t* first, const std::uint8_t* second, std::uint32_t size,
                          const RangeReader& read, const SettleLimits& limits) {
    SettleResult result;
    result.image.assign(first, first + size);
    const std::uint32_t unit_bytes = limits.unit_bytes;
    const std::uint32_t piece_bytes =
        std::max(unit_bytes, limits.piece_bytes - limits.piece_bytes % unit_bytes);
    std::vector<std::uint8_t> again(piece_bytes);
    for (std::uint32_t offset = 0; offset < size; offset += piece_bytes) {
        const std::uint32_t length = std::min(piece_bytes, size - offset);
        if (std::memcmp(first + offset, second + offset, length) == 0)
            continue;
        ++result.pieces;
        std::vector<OpenUnit> open =
            differing_units(first + offset, second + offset, length, unit_bytes);
        // Every open unit of a piece has had as many reads as the piece.
        for (unsigned reads = 2; !open.empty(); ++reads) {
            if (reads >= limits.max_reads) {
                result.outcome = SettleOutcome::NeverAgreed;
                result.failed_offset = offset;
                result.image.clear();
                return result;
            }
            ++result.rereads;
            if (!read(offset, length, again.data())) {
                result.outcome = SettleOutcome::ReadFailed;
                result.failed_offset = offset;
                result.image.clear();
                return result;
            }
            std::size_t kept = 0;
            for (std::size_t i = 0; i < open.size(); ++i) {
                OpenUnit& unit = open[i];
                const std::uint32_t bytes = std::min(unit_bytes, length - unit.at);
                unit.values.resize(unit.values.size() + unit_bytes, 0);
                std::memcpy(unit.values.data() + unit.values.size() - unit_bytes,
                            again.data() + unit.at, bytes);
                if (const std::uint8_t* value = settled_value(unit, unit_bytes, limits.lead)) {
                    std::memcpy(result.image.data() + offset + unit.at, value, bytes);
                } else {
                    if (kept != i)
                        open[kept] = std::move(unit);
                    ++kept;
                }
            }
            open.resize(kept);
            if (reads == 2)
                open_agreeing_units(first + offset, second + offset, again.data(), length,
                                    unit_bytes, open);
        }
    }
    return result;
}

}  // namespace kestrel
