#pragma once
// Write SRAM: a save file into the cartridge's save memory, never at the cost of the save
// that is on it. The cartridge's save is read and kept as a time-stamped backup beside the
// file before anything is written; the write is read back, and on any difference the backup
// is written back.

#include <string>

#include "device/console.h"
#include "operations/dumper_wait.h"
#include "operations/events.h"
#include "operations/save_memory_events.h"
#include "operations/save_memory_location.h"
#include "operations/save_memory_result.h"

namespace kestrel {

struct SaveMemoryWriteRequest {
    Console console = Console::MD;
    MdSaveSettings md;     // MD: the panel, when the header says nothing
    std::string path;      // the save file: the file system's bytes (UTF-8 on Windows)
    CancelCheck canceled;  // asked while reading, before anything is written; may be empty
    // How long to wait for a dumper that another program holds (canceled by `canceled`).
    std::chrono::milliseconds dumper_wait = kDumperWait;
};

// Finds the save memory, takes the file by its size and content (SaveFileLayout; or
// SaveFileDoesNotFit or SaveFileWouldLoseBytes and nothing more), reads the cartridge's save
// (SaveBytesRead) and keeps it at backup_path_for(path) (BackupSaved; BackupFailed stops here),
// writes the file's bytes (SaveBytesWritten) and reads them back: SaveMemoryWritten when equal,
// else SaveVerifyFailed (or SaveWriteFailed) followed by BackupWrittenBack.
SaveMemoryResult write_save_memory(const SaveMemoryWriteRequest& request,
                                   const SaveMemoryEventSink& events);

}  // namespace kestrel
