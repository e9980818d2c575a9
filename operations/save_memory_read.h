#pragma once
// Read SRAM: the cartridge's save memory to a save file, all or nothing.

#include <string>

#include "device/console.h"
#include "operations/dumper_wait.h"
#include "operations/events.h"
#include "operations/save_layout.h"
#include "operations/save_memory_events.h"
#include "operations/save_memory_location.h"
#include "operations/save_memory_result.h"

namespace kestrel {

struct SaveMemoryReadRequest {
    Console console = Console::MD;
    MdSaveSettings md;                       // MD: the panel, when the header says nothing
    SaveLayout layout = kDefaultSaveLayout;  // MD; SMS files are always packed
    std::string path;                        // the file system's bytes (UTF-8 on Windows)
    CancelCheck canceled;                    // asked after every piece; may be empty
    // How long to wait for a dumper that another program holds (canceled by `canceled`).
    std::chrono::milliseconds dumper_wait = kDumperWait;
};

// Finds the save memory, reads it whole with SaveBytesRead after every piece and saves it
// to `path` through a temporary file (SaveFileWritten with its size and CRC-32). A run that
// does not end in SaveFileWritten leaves the path as it was.
SaveMemoryResult read_save_memory(const SaveMemoryReadRequest& request,
                                  const SaveMemoryEventSink& events);

}  // namespace kestrel
