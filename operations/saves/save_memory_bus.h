#pragma once
// Moving a whole save memory over the device: plain reads of "DUMP.ROM" (MD: its lane of
// the bus; SMS: the RAM banks in the window at 0x8000) and byte-write commands, many to a
// message.

#include <cstdint>
#include <functional>
#include <vector>

#include "operations/events.h"
#include "operations/saves/save_memory_location.h"
#include "operations/saves/sms_ram_access.h"

namespace kestrel {

// Told the number of save bytes done after every piece.
using SaveProgress = std::function<void(std::uint32_t done)>;

// How a transfer ended; `offset` is the save byte where it failed or stopped.
struct SaveTransfer {
    enum class Outcome { Done, Failed, Canceled } outcome = Outcome::Done;
    std::uint32_t offset = 0;
};

// Byte writes sent in one message.
inline constexpr std::uint32_t kSaveWritesPerMessage = 256;

// Reads the whole save memory into `save`. `sms` is the held RAM access on SMS, null on MD.
// `canceled` (may be empty) is asked after every piece.
SaveTransfer read_save_bytes(const SaveMemoryPlace& place, SmsRamAccess* sms,
                             std::vector<std::uint8_t>& save, const SaveProgress& progress,
                             const CancelCheck& canceled);

// Writes `save` (place.bytes bytes) into the save memory.
SaveTransfer write_save_bytes(const SaveMemoryPlace& place, SmsRamAccess* sms,
                              const std::vector<std::uint8_t>& save, const SaveProgress& progress);

}  // namespace kestrel
