#include "operations/save_memory_write.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "device/atomic_file.h"
#include "device/checksums.h"
#include "device/file_error.h"
#include "operations/save_backup.h"
#include "operations/save_memory_bus.h"
#include "operations/save_memory_session.h"

namespace kestrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

SaveMemoryResult end(SaveMemoryOutcome outcome, std::uint32_t bytes = 0, std::uint32_t crc = 0,
                     std::string backup = {}) {
    SaveMemoryResult result;
    result.outcome = outcome;
    result.bytes = bytes;
    result.crc = crc;
    result.backup_path = std::move(backup);
    return result;
}

// The file's bytes; none, and in `error` why, when it cannot be read. The stream's failures
// leave the system's error of the call that failed (errno, or GetLastError() on Windows).
std::optional<Bytes> read_whole_file(const std::string& path, FileError& error) {
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    if (!file) {
        error = last_file_error();
        return std::nullopt;
    }
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = last_file_error();
        return std::nullopt;
    }
    return bytes;
}

// Saves `bytes` at `path` all or nothing; false, and in `error` why, when it cannot.
bool save_file(const std::string& path, const Bytes& bytes, FileError& error) {
    AtomicFile file;
    if (file.open(path) && file.write(bytes.data(), bytes.size()) && file.commit())
        return true;
    error = file.error();
    return false;
}

// The save memory against what should be in it: the first differing byte and the count.
SaveVerifyFailed differences(const Bytes& expected, const Bytes& found) {
    SaveVerifyFailed result{0, 0};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != found[i]) {
            if (result.count == 0)
                result.offset = static_cast<std::uint32_t>(i);
            ++result.count;
        }
    }
    return result;
}

// One run over the device: the writes go out, then everything is read back.
class SaveWriter {
  public:
    SaveWriter(SaveMemorySession& session, const SaveMemoryEventSink& events)
        : session_(session), place_(*session.place()), events_(events) {}

    // Reads the whole save memory, reporting progress; none when a read fails.
    std::optional<Bytes> read() {
        Bytes save;
        const SaveTransfer read = read_save_bytes(place_, session_.sms(), save,
                                                  [this](std::uint32_t done) {
                                                      events_(SaveBytesRead{done, place_.bytes});
                                                  },
                                                  {});
        if (read.outcome != SaveTransfer::Outcome::Done) {
            events_(SaveReadFailed{read.offset});
            return std::nullopt;
        }
        return save;
    }

    // Writes `save` and reads it back; true when it reads back equal.
    bool write_and_verify(const Bytes& save) {
        const SaveTransfer written =
            write_save_bytes(place_, session_.sms(), save, [this](std::uint32_t done) {
                events_(SaveBytesWritten{done, place_.bytes});
            });
        if (written.outcome != SaveTransfer::Outcome::Done) {
            events_(SaveWriteFailed{written.offset});
            return false;
        }
        const std::optional<Bytes> found = read();
        if (!found)
            return false;
        const SaveVerifyFailed difference = differences(save, *found);
        if (difference.count != 0) {
            events_(difference);
            return false;
        }
        return true;
    }

  private:
    SaveMemorySession& session_;
    const SaveMemoryPlace& place_;
    const SaveMemoryEventSink& events_;
};

}  // namespace

SaveMemoryResult write_save_memory(const SaveMemoryWriteRequest& request,
                                   const SaveMemoryEventSink& events) {
    SaveMemorySession session(request.console, request.md, {request.dumper_wait, request.canceled},
                              events);
    if (!session.place())
        return end(session.outcome());
    const SaveMemoryPlace& place = *session.place();

    FileError file_error;
    const std::optional<Bytes> file = read_whole_file(request.path, file_error);
    if (!file) {
        events(SaveFileUnreadable{file_error});
        return end(SaveMemoryOutcome::FileFailed, place.bytes);
    }
    const SaveShape shape = save_shape(place);
    const SaveFileReading reading = decode_save(*file, shape);
    if (!reading.save) {
        if (reading.lost != 0)
            events(SaveFileWouldLoseBytes{file->size(), place.bytes, reading.lost});
        else
            events(SaveFileDoesNotFit{file->size(), place.bytes});
        return end(SaveMemoryOutcome::FileDoesNotFit, place.bytes);
    }
    const DecodedSave& wanted = *reading.save;
    events(SaveFileLayout{wanted.layout, wanted.filled});

    SaveWriter writer(session, events);
    const std::optional<Bytes> current = writer.read();
    if (!current)
        return end(SaveMemoryOutcome::ReadFailed, place.bytes);
    if (request.canceled && request.canceled()) {
        events(SaveMemoryCanceled{});
        return end(SaveMemoryOutcome::Canceled, place.bytes);
    }

    // Kept in the layout the user's file has, so that it can be written back the same way.
    const std::string backup = backup_path_for(request.path, request.console, std::time(nullptr));
    if (!save_file(backup, encode_save(*current, wanted.layout, shape), file_error)) {
        events(BackupFailed{backup, file_error});
        return end(SaveMemoryOutcome::BackupFailed, place.bytes);
    }
    events(BackupSaved{backup});

    // From here on the run goes to its end: a write stopped halfway would leave neither save.
    if (!writer.write_and_verify(wanted.bytes)) {
        const bool restored = writer.write_and_verify(*current);
        events(BackupWrittenBack{backup, restored});
        return end(SaveMemoryOutcome::WriteFailed, place.bytes, 0, backup);
    }
    const std::uint32_t crc =
        crc32(wanted.bytes.data(), static_cast<std::uint32_t>(wanted.bytes.size()));
    events(SaveMemoryWritten{place.bytes, crc});
    return end(SaveMemoryOutcome::Done, place.bytes, crc, backup);
}

}  // namespace kestrel
