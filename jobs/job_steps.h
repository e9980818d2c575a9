#pragma once
// How the jobs word the core's events: every text through the job's own tr(), every signal
// the job's own. Templates over the job class, shared by the four jobs.

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "jobs/cartridge_lines.h"
#include "jobs/file_cause_text.h"
#include "jobs/job_texts.h"
#include "operations/dump/dump.h"
#include "operations/dump/dump_history.h"
#include "operations/dump/retroachievements_hash.h"
#include "operations/events.h"
#include "operations/identify/serial_game_check.h"
#include "operations/library/image_library.h"

namespace kestrel {

// Whole seconds of a wait, rounded up.
inline qint64 wait_seconds(std::chrono::milliseconds wait) {
    return (wait.count() + 999) / 1000;
}

// The lines of a wait for a dumper that another program holds, shared by every job. False
// for any other event.
template <class Job, class AnyEvent>
bool log_dumper_wait(Job& job, const AnyEvent& event) {
    const auto holder = [](const std::string& program, std::int64_t process_id) {
        return process_id == 0 ? Job::tr("another program")
                               : Job::tr("%1 (process %2)").arg(utf8_text(program)).arg(process_id);
    };
    if (const auto* in_use = std::get_if<DumperInUse>(&event)) {
        emit job.log(Job::tr("The dumper is in use by %1; waiting for it, up to %2 s.")
                         .arg(holder(in_use->program, in_use->process_id))
                         .arg(wait_seconds(in_use->wait)));
    } else if (const auto* still = std::get_if<DumperStillInUse>(&event)) {
        emit job.log(Job::tr("The dumper is still in use by %1 after %2 s; nothing was done.")
                         .arg(holder(still->program, still->process_id))
                         .arg(wait_seconds(still->waited)));
    } else {
        return false;
    }
    return true;
}

// The lines every identify run shares: no device, the device header, a cartridge that the
// catalogue does not know. False for any other event.
template <class Job>
bool log_identify_event(Job& job, const Event& event) {
    if (log_dumper_wait(job, event)) {
    } else if (std::holds_alternative<DeviceNotFound>(event)) {
        emit job.log(Job::tr("Can not open dump device."));
    } else if (const auto* device = std::get_if<DeviceInformation>(&event)) {
        emit job.log(Job::tr("--Device information--"));
        emit job.log(Job::tr("Driver label: ") + utf8_text(device->label));
        emit job.log(Job::tr("Device firmware: ") + utf8_text(device->firmware_id));
        emit job.log(QStringLiteral("\r\n"));
    } else if (const auto* mapper = std::get_if<SmsMapperFound>(&event)) {
        emit job.log(Job::tr("Mapper: ") + QString::fromLatin1(sms_mapper_name(mapper->mapper)));
    } else if (const auto* unknown = std::get_if<CartridgeUnknown>(&event)) {
        emit job.log(Job::tr("Can not auto detect cartridge information"));
        emit job.log(Job::tr("Please set ROM SIZE by yourself to dump the ROM"));
        if (unknown->looks_like == Console::SMS)
            emit job.log(
                Job::tr("This looks like a Master System cartridge: press SMS, then "
                        "Info again."));
        emit job.log(QStringLiteral("\r\n"));
    } else {
        return false;
    }
    return true;
}

// The hashes of an image just saved.
template <class Job>
void log_saved_image_hashes(Job& job, const ImageSaved& saved) {
    emit job.log(Job::tr("File CRC: 0x") + hex_text(saved.hashes.crc32));
    emit job.log(Job::tr("SHA-1: ") + utf8_text(saved.hashes.sha1));
    emit job.log(Job::tr("RetroAchievements hash: ") +
                 utf8_text(retroachievements_hash(saved.hashes)));
}

// The lines and progress of a dump run. `bar_value` gives the progress value the job shows
// after a piece.
template <class Job, class BarValue>
void report_dump_event(Job& job, const Event& event, BarValue bar_value) {
    if (log_dumper_wait(job, event)) {
    } else if (std::holds_alternative<DeviceNotFound>(event)) {
        emit job.log(Job::tr("Can not open dump device."));
    } else if (std::holds_alternative<OutOfMemory>(event)) {
        emit job.log(Job::tr("Not enough memory to hold the ROM."));
    } else if (const auto* reach = std::get_if<CartridgeNotWhollyReachable>(&event)) {
        emit job.log(unreachable_text<Job>(reach->part, reach->declared));
    } else if (const auto* started = std::get_if<DumpStarted>(&event)) {
        emit job.set_progress(1, static_cast<int>(started->size));
    } else if (const auto* piece = std::get_if<PieceRead>(&event)) {
        emit job.set_progress(static_cast<int>(bar_value(*piece)), static_cast<int>(piece->size));
    } else if (const auto* again = std::get_if<SecondReadStarted>(&event)) {
        emit job.log(
            Job::tr("Nothing vouches for this dump: reading the cartridge a second time."));
        emit job.set_progress(1, static_cast<int>(again->size));
    } else if (const auto* failed = std::get_if<ReadFailed>(&event)) {
        emit job.log(Job::tr("Read ROM error at 0x") + hex_text(failed->offset));
    } else if (std::holds_alternative<DumpCanceled>(event)) {
        emit job.log(Job::tr("Dump canceled."));
    } else if (const auto* not_saved = std::get_if<SaveFailed>(&event)) {
        emit job.log(Job::tr("Save file error.") + job.file_name);
        emit job.log(file_cause_line<Job>(not_saved->cause));
    } else if (const auto* saved = std::get_if<ImageSaved>(&event)) {
        emit job.log(Job::tr("Save file success.") + job.file_name);
        log_saved_image_hashes(job, *saved);
    } else {
        if (const auto* diagnosed = std::get_if<ReadsDiagnosed>(&event))
            emit job.reads_diagnosed(diagnosed->diagnosis);
        if (const auto* vouched = std::get_if<DumpVouched>(&event);
            vouched && witness_verifies(vouched->witness))
            emit job.image_verified();
        log_image_check(job, event);
    }
}

// Runs the job's dump in the core and closes the run with full progress and the result.
template <class Job, class BarValue>
void run_dump(Job& job, Console console, BarValue bar_value, SmsMapper mapper = SmsMapper::Sega) {
    job.cancel_flag = 0;
    DumpRequest request;
    request.console = console;
    request.sms_mapper = mapper;
    request.rom_size = static_cast<std::uint32_t>(job.rom_size);
    request.path = file_system_path(job.file_name);
    // NAME.zip: a TorrentZip archive whose entry, unless a DAT names it, is NAME and the
    // console's extension.
    if (names_zip_archive(request.path))
        request.archive_entry =
            image_entry_name(console, std::filesystem::u8path(request.path).stem().u8string());
    request.dats = job.dats;
    request.second_read = job.second_read;
    // Cancel, or the window closing: requestInterruption() is cleared only by a new start,
    // so a close that falls between start() and this run still stops it.
    request.canceled = [&job] { return job.cancel_flag || job.isInterruptionRequested(); };
    const DumpResult result = dump_rom(request, [&job, bar_value](const Event& event) {
        report_dump_event(job, event, bar_value);
    });
    if (result.outcome == DumpOutcome::Saved && result.record && !job.serial_game.isEmpty() &&
        !verified_as(result.record->dat, job.serial_game.toStdString())) {
        emit job.log(Job::tr("Info named ") + shown_text(job.serial_game.toStdString()) +
                     Job::tr(" from its serial, but this image is not that game's known-good "
                             "dump"));
        emit job.serial_game_refuted();
    }
    if (result.record) {
        const std::filesystem::path history = default_history_file();
        FileError cause;
        if (!append_dump_record(history, *result.record, cause)) {
            emit job.log(Job::tr("The dump could not be added to the history ") +
                         utf8_text(history.u8string()));
            emit job.log(file_cause_line<Job>(cause));
        }
    }
    emit job.set_progress(1, 1);
    emit job.error(result.outcome == DumpOutcome::Saved ? 1 : 0);
}

}  // namespace kestrel
