#include "jobs/save_memory_lines.h"

#include "jobs/file_cause_text.h"
#include "jobs/job_steps.h"
#include "jobs/save_memory_job.h"
#include "operations/saves/save_memory_location.h"
#include "operations/saves/save_vault.h"

namespace kestrel {
namespace {

QString path_text(const std::string& path) {
    return utf8_text(path);
}

}  // namespace

QString save_game_text(const std::string& name) {
    return name.empty() ? SaveMemoryJob::tr("an unknown game (no header)") : utf8_text(name);
}

QString save_layout_text(SaveLayout layout) {
    switch (layout) {
        case SaveLayout::Packed:
            return SaveMemoryJob::tr("packed (one byte per save byte)");
        case SaveLayout::OddBytes:
            return SaveMemoryJob::tr("bus view (odd bytes, the other lane 0xFF)");
        case SaveLayout::Doubled:
            return SaveMemoryJob::tr("doubled (each byte twice)");
        case SaveLayout::DoubledPadded:
            return SaveMemoryJob::tr("doubled, padded to 64 KiB");
    }
    return {};
}

QString save_layout_choice_text(SaveLayout layout) {
    switch (layout) {
        case SaveLayout::OddBytes:
            return SaveMemoryJob::tr(
                "RetroArch (Genesis Plus GX), mednafen, PicoDrive, Gens: bus view (default)");
        case SaveLayout::Packed:
            return SaveMemoryJob::tr("BlastEm, ares: packed");
        case SaveLayout::Doubled:
            return SaveMemoryJob::tr("Older tools: doubled (each byte twice)");
        case SaveLayout::DoubledPadded:
            return SaveMemoryJob::tr("Older tools: doubled, padded to 64 KiB");
    }
    return {};
}

void report_save_memory_event(SaveMemoryJob& job, const SaveMemoryEvent& event) {
    using Job = SaveMemoryJob;
    if (log_dumper_wait(job, event)) {
    } else if (std::holds_alternative<DeviceNotFound>(event)) {
        emit job.log(Job::tr("Can not open dump device."));
    } else if (const auto* found = std::get_if<SaveMemoryFound>(&event)) {
        emit job.log(Job::tr("Save memory: %1 bytes").arg(found->bytes));
        emit job.set_progress(0, static_cast<int>(found->bytes));
    } else if (const auto* undeclared = std::get_if<SaveMemoryNotDeclared>(&event)) {
        emit job.log(Job::tr("The header declares no save memory."));
        if (undeclared->settings_bytes != 0)
            emit job.log(Job::tr("RAM SIZE stands in: %1 bytes at 0x%2.")
                             .arg(undeclared->settings_bytes)
                             .arg(hex_text(kMdDefaultSaveStart)));
    } else if (std::holds_alternative<NoSaveMemory>(event)) {
        emit job.log(Job::tr("No save memory found on the cartridge."));
    } else if (std::holds_alternative<SaveMemoryIsEeprom>(event)) {
        emit job.log(Job::tr("The save memory is a serial EEPROM, which the dumper cannot read."));
    } else if (const auto* shares = std::get_if<SaveMemorySharesRom>(&event)) {
        emit job.log(Job::tr("The ROM reaches 0x%1, past 2 MiB: its save memory is behind a "
                             "mapping register the dumper cannot set.")
                         .arg(hex_text(shares->rom_end)));
    } else if (const auto* read = std::get_if<SaveBytesRead>(&event)) {
        emit job.set_progress(static_cast<int>(read->done), static_cast<int>(read->total));
    } else if (const auto* written = std::get_if<SaveBytesWritten>(&event)) {
        emit job.set_progress(static_cast<int>(written->done), static_cast<int>(written->total));
    } else if (const auto* failed = std::get_if<SaveReadFailed>(&event)) {
        emit job.log(Job::tr("Read SRAM error at 0x") + hex_text(failed->offset));
    } else if (const auto* failed_write = std::get_if<SaveWriteFailed>(&event)) {
        emit job.log(Job::tr("Write SRAM error at 0x") + hex_text(failed_write->offset));
    } else if (std::holds_alternative<SaveMemoryCanceled>(event)) {
        emit job.log(Job::tr("Canceled; nothing was written."));
    } else if (const auto* not_saved = std::get_if<SaveFileFailed>(&event)) {
        emit job.log(Job::tr("Save file error.") + job.file_name);
        emit job.log(file_cause_line<Job>(not_saved->cause));
    } else if (const auto* saved = std::get_if<SaveFileWritten>(&event)) {
        emit job.log(Job::tr("Save file success.") + job.file_name);
        emit job.log(Job::tr("Layout: ") + save_layout_text(saved->layout));
        emit job.log(Job::tr("File size: %1 bytes").arg(saved->size));
        emit job.log(Job::tr("File CRC: 0x") + hex_text(saved->crc));
    } else if (const auto* unreadable = std::get_if<SaveFileUnreadable>(&event)) {
        emit job.log(Job::tr("Can not read file ") + job.file_name);
        emit job.log(file_cause_line<Job>(unreadable->cause));
    } else if (const auto* misfit = std::get_if<SaveFileDoesNotFit>(&event)) {
        emit job.log(Job::tr("The file holds %1 bytes, which fits no layout of a save memory of "
                             "%2 bytes; nothing was written.")
                         .arg(misfit->size)
                         .arg(misfit->bytes));
    } else if (const auto* losing = std::get_if<SaveFileWouldLoseBytes>(&event)) {
        emit job.log(Job::tr("The file holds %1 bytes, and %2 of them, past what a save memory "
                             "of %3 bytes takes, hold data that writing would lose; nothing was "
                             "written.")
                         .arg(losing->size)
                         .arg(losing->lost)
                         .arg(losing->bytes));
    } else if (const auto* layout = std::get_if<SaveFileLayout>(&event)) {
        emit job.log(Job::tr("File read as: ") + save_layout_text(layout->layout));
        if (layout->filled != 0)
            emit job.log(
                Job::tr("The file was cut short: %1 bytes filled with 0xFF.").arg(layout->filled));
    } else if (const auto* reads = std::get_if<SaveReadsCompared>(&event)) {
        if (reads->unsettled_bytes == 0)
            emit job.log(Job::tr("Save memory read %1 times: the reads agree.").arg(reads->reads));
        else
            emit job.log(Job::tr("Save memory read %1 times, never twice the same: %2 bytes "
                                 "differ among the reads. The save is kept marked unstable.")
                             .arg(reads->reads)
                             .arg(reads->unsettled_bytes));
    } else if (const auto* blank = std::get_if<NoSaveMemoryAnswered>(&event)) {
        emit job.log(Job::tr("No save memory answered: every byte read 0x%1.")
                         .arg(blank->fill == 0 ? QStringLiteral("00") : QStringLiteral("ff")));
    } else if (const auto* stored = std::get_if<SaveVersionStored>(&event)) {
        const bool backup = stored->source == kSourceBeforeWrite;
        emit job.log((backup ? Job::tr("Cartridge save kept in the vault as version ")
                             : Job::tr("Save kept in the vault as version ")) +
                     path_text(stored->id) +
                     (stored->unstable ? Job::tr(" (unstable)") : QString()));
        // Write SRAM names two saves: the one kept first, and the one written.
        emit job.log((backup ? Job::tr("Kept save SHA-1: ") : Job::tr("Save SHA-1: ")) +
                     path_text(stored->sha1));
    } else if (const auto* not_stored = std::get_if<SaveVersionNotStored>(&event)) {
        emit job.log(Job::tr("Can not keep the save in the vault ") +
                     path_text(not_stored->folder));
        emit job.log(file_cause_line<Job>(not_stored->cause));
    } else if (const auto* games = std::get_if<SaveWriteGames>(&event)) {
        emit job.log(Job::tr("Cartridge in the dumper: ") + save_game_text(games->cartridge));
        if (!job.version.isEmpty())
            emit job.log(Job::tr("Save version %1 is of: ").arg(job.version) +
                         save_game_text(games->save));
        if (games->other_game && job.other_game_allowed)
            emit job.log(Job::tr("Writing the save of another game, as confirmed."));
    } else if (const auto* refused = std::get_if<OtherGameRefused>(&event)) {
        emit job.log(
            Job::tr("The save is not of the cartridge in the dumper; nothing was "
                    "written."));
        emit job.other_game_refused(save_game_text(refused->cartridge),
                                    save_game_text(refused->save));
    } else if (const auto* verify = std::get_if<SaveVerifyFailed>(&event)) {
        emit job.log(Job::tr("Read back differs at 0x%1 (%2 bytes differ).")
                         .arg(hex_text(verify->offset))
                         .arg(verify->count));
    } else if (const auto* back = std::get_if<BackupWrittenBack>(&event)) {
        emit job.log(back->restored
                         ? Job::tr("The cartridge save was written back from version ") +
                               path_text(back->version)
                         : Job::tr("Writing the cartridge save back failed too; it is kept as "
                                   "version ") +
                               path_text(back->version));
    } else if (const auto* done = std::get_if<SaveMemoryWritten>(&event)) {
        emit job.log(Job::tr("Write SRAM verified: %1 bytes").arg(done->bytes));
        emit job.log(Job::tr("Save CRC: 0x") + hex_text(done->crc));
        emit job.log(Job::tr("Written save SHA-1: ") + path_text(done->sha1));
    }
}

}  // namespace kestrel
