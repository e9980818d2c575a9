#pragma once
// Reading a save memory until two reads agree: a save read once is no copy to rely on, and
// a dirty contact shows as reads that differ.

#include <cstdint>
#include <vector>

#include "operations/saves/save_memory_bus.h"

namespace kestrel {

// Reads of the whole save memory at most, before it is taken as unstable.
inline constexpr std::uint32_t kSaveReadsAtMost = 5;

struct SettledSave {
    SaveTransfer transfer;  // Failed or Canceled: the last read's; nothing else is set
    std::vector<std::uint8_t> bytes;
    std::uint32_t reads = 0;            // whole reads made
    std::uint32_t unsettled_bytes = 0;  // 0: two reads agreed and `bytes` are theirs; else the
                                        // bytes the reads disagreed on, `bytes` their vote
};

// Reads the save memory until a read equals an earlier one, kSaveReadsAtMost reads at most;
// `progress` and `canceled` as for read_save_bytes, each read counting from 0 again.
SettledSave read_settled_save(const SaveMemoryPlace& place, SmsRamAccess* sms,
                              const SaveProgress& progress, const CancelCheck& canceled);

}  // namespace kestrel
