#pragma once
// Steps that several jobs share: finding the device, the device header lines, the lines
// of a catalogue miss, and the end of a dump (read failure, cancel, save and report).
//
// Templates over the job class, so that every text goes through the job's own tr() and
// every signal is the job's own.

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

#include "device/checksums.h"
#include "device/device_link.h"
#include "jobs/dump_buffer.h"
#include "jobs/rom_image_writer.h"

namespace kestrel {

// The volume label of the last probed drive: UTF-8 up to the first zero byte.
QString volume_label_text();
// The firmware id of the last good probe: UTF-8 up to the first zero byte, at most 16 bytes.
QString firmware_id_text();
// A catalogue text, whose bytes are GBK whatever the system's own 8-bit codec is.
QString gbk_text(const char* bytes);
// A value in lower-case hexadecimal without leading zeros.
QString hex_text(std::uint32_t value);

// Looks for the dumper on the remembered drive (or scans); logs the failure.
template <class Job>
bool find_dumper(Job& job) {
    if (find_device(static_cast<std::uint8_t>(device_link.drive_letter)))
        return true;
    emit job.log(Job::tr("Can not open dump device."));
    return false;
}

// The header an identify run prints once the device is found.
template <class Job>
void log_device_information(Job& job) {
    emit job.log(Job::tr("--Device information--"));
    emit job.log(Job::tr("Driver label: ") + volume_label_text());
    emit job.log(Job::tr("Device firmware: ") + firmware_id_text());
    emit job.log(QStringLiteral("\r\n"));
}

// The lines of a cartridge the catalogue does not know.
template <class Job>
void log_cartridge_miss(Job& job) {
    emit job.log(Job::tr("Can not auto detect cartridge information"));
    emit job.log(Job::tr("Please set ROM SIZE by yourself to dump the ROM"));
    emit job.log(QStringLiteral("\r\n"));
}

// The closing pair of every dump run: full progress, then the result.
template <class Job>
void finish_dump(Job& job, int err) {
    emit job.set_progress(1, 1);
    emit job.error(err);
}

// The start every dump shares: finds the dumper and gets the image buffer of
// `buffer_size` bytes. When either fails it says why and closes the run; the result is
// then empty.
template <class Job>
std::optional<DumpBuffer> begin_dump(Job& job, std::uint32_t buffer_size) {
    if (!find_dumper(job)) {
        finish_dump(job, 0);
        return std::nullopt;
    }
    DumpBuffer image(buffer_size);
    if (!image.valid()) {
        emit job.log(Job::tr("Not enough memory to hold the ROM."));
        finish_dump(job, 0);
        return std::nullopt;
    }
    return image;
}

// Ends a dump whose read at image offset `offset` failed; nothing is saved.
template <class Job>
void fail_dump_read(Job& job, std::uint32_t offset) {
    emit job.log(Job::tr("Read ROM error at 0x") + hex_text(offset));
    finish_dump(job, 0);
}

// Ends the dump when Cancel was pressed or the window is closing; nothing is saved. True
// when it did.
template <class Job>
bool end_if_canceled(Job& job) {
    if (!job.cancel_flag && !job.isInterruptionRequested())
        return false;
    emit job.log(Job::tr("Dump canceled."));
    finish_dump(job, 0);
    return true;
}

// Saves the first `size` bytes of the image to the job's file_name, reports the file's
// CRC-32 or the failure, and closes the run.
template <class Job>
void save_dump(Job& job, const std::uint8_t* image, std::uint32_t size) {
    if (!write_rom_image(job.file_name, image, size)) {
        emit job.log(Job::tr("Save file error.") + job.file_name);
        finish_dump(job, 0);
        return;
    }
    const std::uint32_t crc = crc32(image, size);
    emit job.log(Job::tr("Save file success.") + job.file_name);
    emit job.log(Job::tr("File CRC: 0x") + hex_text(crc));
    finish_dump(job, 1);
}

}  // namespace kestrel
