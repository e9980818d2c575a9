/*
 * Reads the save memory repeatedly, holding each new read against those before it. The first
 * repeat ends the loop and its bytes are the result. If no read repeats, a byte-by-byte vote over
 * the reads stands in.
 */
#include "operations/saves/save_memory_reads.h"

#include <algorithm>
#include <array>

namespace kestrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each byte the value most reads gave (the earliest on a tie); `unsettled` counts the bytes
// on which the reads were not all one.
Bytes vote(const std::vector<Bytes>& reads, std::uint32_t& unsettled) {
    Bytes result(reads.front().size());
    unsettled = 0;
    for (std::size_t i = 0; i < result.size(); ++i) {
        std::array<std::uint32_t, 256> counts{};
        std::uint8_t best = reads.front()[i];
        for (const Bytes& read : reads) {
            if (++counts[read[i]] > counts[best])
                best = read[i];
        }
        result[i] = best;
        if (counts[best] != reads.size())
            ++unsettled;
    }
    return result;
}

}  // namespace

SettledSave read_settled_save(const SaveMemoryPlace& place, SmsRamAccess* sms,
                              const SaveProgress& progress, const CancelCheck& canceled) {
    SettledSave settled;
    std::vector<Bytes> reads;
    while (settled.reads < kSaveReadsAtMost) {
        Bytes save;
        settled.transfer = read_save_bytes(place, sms, save, progress, canceled);
        // A failed or canceled read ends the run with `bytes` empty, even after earlier whole
        // reads.
        if (settled.transfer.outcome != SaveTransfer::Outcome::Done)
            return settled;
        ++settled.reads;
        // Any earlier read counts, not just the last: reads A, B, A settle at three.
        if (std::find(reads.begin(), reads.end(), save) != reads.end()) {
            settled.bytes = std::move(save);
            return settled;
        }
        reads.push_back(std::move(save));
    }
    // No two reads were equal here, so at least one byte is unsettled and the count cannot be 0,
    // which would mean agreement.
    settled.bytes = vote(reads, settled.unsettled_bytes);
    return settled;
}

}  // namespace kestrel
