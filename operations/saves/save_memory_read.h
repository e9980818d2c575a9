#pragma once
// Read SRAM: the cartridge's save memory into the save vault, and into a save file when one
// is asked for, all or nothing.

#include <filesystem>
#include <string>

#include "device/console.h"
#include "operations/dumper/dumper_wait.h"
#include "operations/events.h"
#include "operations/saves/save_layout.h"
#include "operations/saves/save_memory_events.h"
#include "operations/saves/save_memory_location.h"
#include "operations/saves/save_memory_result.h"

namespace kestrel {

struct SaveMemoryReadRequest {
    Console console = Console::MD;
    MdSaveSettings md;                       // MD: the panel, when the header says nothing
    SaveLayout layout = kDefaultSaveLayout;  // MD; SMS files are always packed
    std::string path;  // the save file: the file system's bytes (UTF-8 on Windows); empty:
                       // the vault alone
    std::filesystem::path vault;    // the save vault's folder
    std::filesystem::path history;  // the dump history, which names the game and its ROM
    CancelCheck canceled;           // asked after every piece; may be empty
    // How long to wait for a dumper that another program holds (canceled by `canceled`).
    std::chrono::milliseconds dumper_wait = kDumperWait;
};

// Finds the save memory and reads it whole (SaveBytesRead after every piece) until a read
// equals an earlier one, at most kSaveReadsAtMost times (SaveReadsCompared). A save memory
// that reads all 0xFF or all 0x00 answered nothing (NoSaveMemoryAnswered) and is kept
// nowhere. Otherwise the save is kept in the vault as a "cartridge" version (SaveVersionStored,
// marked unstable when no two reads agreed; SaveVersionNotStored) and then saved to `path`
// through a temporary file (SaveFileWritten with its size and CRC-32). A run that does not
// end in SaveFileWritten leaves the path as it was.
SaveMemoryResult read_save_memory(const SaveMemoryReadRequest& request,
                                  const SaveMemoryEventSink& events);

}  // namespace kestrel
