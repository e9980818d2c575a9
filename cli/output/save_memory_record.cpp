/*
 * Condenses a save-memory operation's events into one record that the result and the error
 * messages are worded from. Byte counts are passed on at once and leave no trace; facts go into
 * their own members; events that mean the operation cannot go on become a finished sentence in
 * `refusal`. Since a sentence is built when its event arrives, it can use only what earlier events
 * have recorded. A fresh record is needed per operation, because the sink clears nothing.
 */
#include "cli/output/save_memory_record.h"

#include <type_traits>

#include "cli/output/report_values.h"

namespace kestrel::cli {

// The sink writes through a pointer to this record, so the record must outlive it and must not be
// moved or copied elsewhere in the meantime.
SaveMemoryEventSink SaveMemoryRecord::sink(
    std::function<void(std::uint32_t, std::uint32_t)> on_progress) {
    return [this, on_progress = std::move(on_progress)](const SaveMemoryEvent& event) {
        std::visit(
            [&](const auto& e) {
                using Kind = std::decay_t<decltype(e)>;
                // Reads and writes share one callback, so the count can run to its total and start
                // again when an operation does both, as a write with a read-back does.
                if constexpr (std::is_same_v<Kind, SaveBytesRead> ||
                              std::is_same_v<Kind, SaveBytesWritten>) {
                    if (on_progress)
                        on_progress(e.done, e.total);
                } else if constexpr (std::is_same_v<Kind, SaveFileWritten>) {
                    file = e;
                } else if constexpr (std::is_same_v<Kind, SaveFileLayout>) {
                    // Layout and fill come from one event and belong together: `filled` stays 0
                    // unless the file was shorter than the memory it was taken for.
                    file_layout = e.layout;
                    filled = e.filled;
                } else if constexpr (std::is_same_v<Kind, SaveFileFailed> ||
                                     std::is_same_v<Kind, SaveFileUnreadable>) {
                    // Failing to write a save file and failing to read one both end in the same
                    // member; a later cause replaces an earlier one.
                    file_error = e.cause;
                } else if constexpr (std::is_same_v<Kind, SaveReadsCompared>) {
                    reads = e;
                } else if constexpr (std::is_same_v<Kind, SaveVersionStored>) {
                    version = e;
                } else if constexpr (std::is_same_v<Kind, SaveVersionNotStored>) {
                    // Both members are set together, so `vault_failed` tells whether `file_error`
                    // concerns the vault's folder or a save file.
                    vault_failed = e.folder;
                    file_error = e.cause;
                } else if constexpr (std::is_same_v<Kind, NoSaveMemoryAnswered>) {
                    // A single fill value means the bus gave the same byte everywhere; any fill
                    // other than 0 is worded as 0xff.
                    refusal = std::string("no save memory answered: every byte read ") +
                              (e.fill == 0 ? "0x00" : "0xff");
                } else if constexpr (std::is_same_v<Kind, SaveWriteGames>) {
                    games = e;
                } else if constexpr (std::is_same_v<Kind, SaveMemoryWritten>) {
                    written = e;
                } else if constexpr (std::is_same_v<Kind, SaveVerifyFailed>) {
                    differs = e;
                } else if constexpr (std::is_same_v<Kind, SaveReadFailed> ||
                                     std::is_same_v<Kind, SaveWriteFailed>) {
                    // The offset alone does not tell whether a read or a write failed.
                    failed_at = e.offset;
                } else if constexpr (std::is_same_v<Kind, BackupWrittenBack>) {
                    written_back = e;
                } else if constexpr (std::is_same_v<Kind, DumperStillInUse>) {
                    still_in_use = e;
                } else if constexpr (std::is_same_v<Kind, SaveMemoryNotDeclared>) {
                    not_declared = e;
                } else if constexpr (std::is_same_v<Kind, NoSaveMemory>) {
                    // Depends on event order: the longer reason appears only if
                    // SaveMemoryNotDeclared was recorded before this event. Otherwise the sentence
                    // ends after "cartridge".
                    refusal = std::string("no save memory found on the cartridge") +
                              (not_declared ? ": the header declares none, and no --ram-size "
                                              "was given"
                                            : "");
                } else if constexpr (std::is_same_v<Kind, SaveMemoryIsEeprom>) {
                    refusal = "the save memory is a serial EEPROM, which the dumper cannot reach";
                } else if constexpr (std::is_same_v<Kind, SaveMemorySharesRom>) {
                    // The address is written in full, so a ROM end of 0x2fffff reads "the ROM
                    // reaches 0x002fffff, past 2 MiB".
                    refusal = "the ROM reaches " + hex32(e.rom_end) +
                              ", past 2 MiB: its save memory is behind a mapping register the "
                              "dumper cannot set";
                } else if constexpr (std::is_same_v<Kind, SaveFileDoesNotFit>) {
                    refusal = "the file holds " + std::to_string(e.size) +
                              " bytes, which fits no layout of a save memory of " +
                              std::to_string(e.bytes) + " bytes";
                } else if constexpr (std::is_same_v<Kind, SaveFileWouldLoseBytes>) {
                    // Names three numbers: with a file of 65536 bytes, a memory of 32768 and 12
                    // bytes of data beyond it, the text says that 12 of the 65536 would be lost.
                    // Bytes of 0xFF or 0x00 are treated as filler and not counted.
                    refusal = "the file holds " + std::to_string(e.size) + " bytes, and " +
                              std::to_string(e.lost) + " of them" +
                              ", past what a save memory of " + std::to_string(e.bytes) +
                              " bytes takes, hold data (neither 0xFF nor 0x00) that writing "
                              "would lose";
                }
                // Every other kind is told by the operation's result.
            },
            event);
    };
}

}  // namespace kestrel::cli
