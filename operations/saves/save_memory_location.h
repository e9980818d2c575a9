#pragma once
// Where a cartridge's save memory is and how big, found the same way for Read SRAM and
// Write SRAM.
//
// MD: the header's save-memory field names its place (odd bytes, even bytes or both, start
// and end); without one, the panel's RAM TYPE and RAM SIZE stand in, at the usual place, the
// odd bytes from 0x200001. Serial EEPROMs and cartridges whose ROM reaches past 2 MiB are
// refused: the bus reads of "DUMP.ROM" reach neither.
// SMS: the cartridge RAM, switched into the window at 0x8000 by the mapper's control
// register; its size (8, 16 or 32 KiB) shows in how its banks and halves repeat.

#include <cstdint>
#include <optional>

#include "device/console.h"
#include "operations/saves/save_layout.h"
#include "operations/saves/save_memory_events.h"
#include "operations/saves/sms_ram_access.h"

namespace kestrel {

// The panel's settings, for an MD cartridge whose header names no save memory.
struct MdSaveSettings {
    bool eeprom = false;         // RAM TYPE "EEP"
    std::uint32_t ram_size = 0;  // RAM SIZE: bytes the save memory holds
    std::uint32_t rom_size = 0;  // ROM SIZE
};

// A save memory as the device reaches it.
struct SaveMemoryPlace {
    Console console = Console::MD;
    std::uint32_t bytes = 0;     // bytes it holds
    std::uint32_t md_start = 0;  // MD: bus address of the first byte
    std::uint32_t md_step = 2;   // MD: bus addresses from one byte to the next (1: both lanes)
};

// Where the place's bytes sit, for its save file.
SaveShape save_shape(const SaveMemoryPlace& place);

// The first MD address a ROM past 2 MiB occupies, where the save memory would be.
inline constexpr std::uint32_t kMdSaveRomLimit = 0x200000;
// Where the save memory is on a cartridge whose header does not say.
inline constexpr std::uint32_t kMdDefaultSaveStart = 0x200001;

// Finds the save memory; `sms` is the RAM access the caller holds on SMS (null on MD).
// Reports SaveMemoryNotDeclared first on an MD cartridge whose header declares none, then
// SaveMemoryFound, or one of NoSaveMemory, SaveMemoryIsEeprom, SaveMemorySharesRom
// and SaveReadFailed and gives none.
std::optional<SaveMemoryPlace> locate_save_memory(Console console, const MdSaveSettings& settings,
                                                  SmsRamAccess* sms,
                                                  const SaveMemoryEventSink& events);

}  // namespace kestrel
