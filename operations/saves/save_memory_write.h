#pragma once
// Write SRAM: a save file or a save vault version into the cartridge's save memory, never
// at the cost of the save that is on it. The cartridge's save is read until two reads agree
// and kept in the vault as a "before_write" version before anything is written; the write
// is read back, and on any difference that version is written back.

#include <filesystem>
#include <string>

#include "device/console.h"
#include "operations/dumper/dumper_wait.h"
#include "operations/events.h"
#include "operations/saves/save_memory_events.h"
#include "operations/saves/save_memory_location.h"
#include "operations/saves/save_memory_result.h"

namespace kestrel {

struct SaveMemoryWriteRequest {
    Console console = Console::MD;
    MdSaveSettings md;              // MD: the panel, when the header says nothing
    std::string path;               // the save file: the file system's bytes (UTF-8 on Windows)
    std::string version;            // or, when not empty, this vault version's save
    std::filesystem::path vault;    // the save vault's folder
    std::filesystem::path history;  // the dump history, which names the game and its ROM
    // A version that is not a save of the cartridge in the dumper is written all the same
    // (the person saw both games named and said so); else it is refused.
    bool other_game_allowed = false;
    CancelCheck canceled;  // asked while reading, before anything is written; may be empty
    // How long to wait for a dumper that another program holds (canceled by `canceled`).
    std::chrono::milliseconds dumper_wait = kDumperWait;
};

// Finds the save memory, names the cartridge's game and the version's (SaveWriteGames; a
// version of another cartridge gives OtherGameRefused and nothing more unless
// `other_game_allowed`), takes the file by its size and content (SaveFileLayout; or
// SaveFileDoesNotFit or SaveFileWouldLoseBytes and nothing more) or the version's bytes
// (SaveFileUnreadable when it or its file is missing; SaveFileDoesNotFit when its size is
// not the save memory's), reads the cartridge's save (SaveBytesRead, SaveReadsCompared) and
// keeps it in the vault (SaveVersionStored; SaveVersionNotStored stops here, and so does an
// unstable read, kept marked so), writes the new bytes (SaveBytesWritten) and reads them
// back: SaveMemoryWritten when equal, else SaveVerifyFailed (or SaveWriteFailed) followed by
// BackupWrittenBack.
SaveMemoryResult write_save_memory(const SaveMemoryWriteRequest& request,
                                   const SaveMemoryEventSink& events);

}  // namespace kestrel
