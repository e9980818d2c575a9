#pragma once
// What kestrel-cli keeps of a save-memory operation's events, for its result and its
// reasons. Progress goes to the caller as it comes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "operations/saves/save_memory_events.h"

namespace kestrel::cli {

struct SaveMemoryRecord {
    std::optional<SaveFileWritten> file;       // sram read: the save file written
    std::optional<SaveLayout> file_layout;     // sram write: the layout the file was taken as
    std::uint32_t filled = 0;                  // sram write: bytes a cut file was filled with
    std::optional<SaveReadsCompared> reads;    // how the reads of the save memory compared
    std::optional<SaveVersionStored> version;  // the version kept in the save vault
    std::optional<std::string> vault_failed;   // the vault that could not keep it
    std::optional<SaveWriteGames> games;       // sram write: the cartridge's game and the save's
    std::optional<SaveMemoryWritten> written;  // written and read back equal
    std::optional<SaveVerifyFailed> differs;   // read back differently
    std::optional<std::uint32_t> failed_at;    // a read or write failed at this save byte
    std::optional<BackupWrittenBack> written_back;
    std::optional<DumperStillInUse> still_in_use;       // another program kept the dumper
    std::optional<SaveMemoryNotDeclared> not_declared;  // MD: the header declares none
    std::string refusal;  // why the save memory cannot be reached or the file not taken
    std::optional<FileError> file_error;  // why the save file or the save vault failed

    // A sink that records into this object and hands the bytes done of the total to
    // `on_progress`, reading and writing alike.
    SaveMemoryEventSink sink(std::function<void(std::uint32_t, std::uint32_t)> on_progress = {});
};

}  // namespace kestrel::cli
