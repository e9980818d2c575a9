#include "operations/saves/save_memory_write.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "device/atomic_file.h"
#include "device/checksums.h"
#include "device/file_error.h"
#include "operations/saves/save_game.h"
#include "operations/saves/save_memory_bus.h"
#include "operations/saves/save_memory_reads.h"
#include "operations/saves/save_memory_session.h"
#include "operations/saves/save_vault.h"

namespace kestrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

SaveMemoryResult end(SaveMemoryOutcome outcome, std::uint32_t bytes = 0, std::string backup = {}) {
    SaveMemoryResult result;
    result.outcome = outcome;
    result.bytes = bytes;
    result.version = std::move(backup);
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

    // Reads the save memory until two reads agree, reporting progress; none when a read
    // fails.
    std::optional<SettledSave> read_settled() {
        SettledSave settled = read_settled_save(place_, session_.sms(),
                                                [this](std::uint32_t done) {
                                                    events_(SaveBytesRead{done, place_.bytes});
                                                },
                                                {});
        if (settled.transfer.outcome != SaveTransfer::Outcome::Done) {
            events_(SaveReadFailed{settled.transfer.offset});
            return std::nullopt;
        }
        events_(SaveReadsCompared{settled.reads, settled.unsettled_bytes});
        return settled;
    }

    // Reads the whole save memory once, reporting progress; none when a read fails.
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

// The bytes to write: the file's, taken by its layout, or `version`'s (the request's vault
// version, when it names one). None (with the events that say why) when they cannot be had
// or do not fit.
std::optional<Bytes> wanted_save(const SaveMemoryWriteRequest& request,
                                 const std::optional<SaveVersion>& version, const SaveShape& shape,
                                 const SaveMemoryEventSink& events) {
    if (!request.version.empty()) {
        const SaveVault vault(request.vault);
        std::optional<Bytes> bytes = version ? vault.bytes_of(*version) : std::nullopt;
        if (!bytes) {
            events(SaveFileUnreadable{FileError{FileErrorKind::NoSuchFile, {}}});
            return std::nullopt;
        }
        if (bytes->size() != shape.bytes) {
            events(SaveFileDoesNotFit{bytes->size(), shape.bytes});
            return std::nullopt;
        }
        return bytes;
    }
    FileError file_error;
    const std::optional<Bytes> file = read_whole_file(request.path, file_error);
    if (!file) {
        events(SaveFileUnreadable{file_error});
        return std::nullopt;
    }
    SaveFileReading reading = decode_save(*file, shape);
    if (!reading.save) {
        if (reading.lost != 0)
            events(SaveFileWouldLoseBytes{file->size(), shape.bytes, reading.lost});
        else
            events(SaveFileDoesNotFit{file->size(), shape.bytes});
        return std::nullopt;
    }
    events(SaveFileLayout{reading.save->layout, reading.save->filled});
    return std::move(reading.save->bytes);
}

}  // namespace

SaveMemoryResult write_save_memory(const SaveMemoryWriteRequest& request,
                                   const SaveMemoryEventSink& events) {
    SaveMemorySession session(request.console, request.md, {request.dumper_wait, request.canceled},
                              events);
    if (!session.place())
        return end(session.outcome());
    const SaveMemoryPlace& place = *session.place();

    const SaveVault vault(request.vault);
    const std::optional<SaveVersion> version =
        request.version.empty() ? std::nullopt : vault.find(request.version);
    const SaveGame cartridge =
        read_save_game(request.console, request.history, save_shape(place).lanes);
    // A version of no known cartridge (a save file kept as it came) matches any.
    const bool other_game =
        version && names_a_cartridge(version->game) && !same_cartridge(cartridge, version->game);
    events(
        SaveWriteGames{cartridge.name, version ? version->game.name : std::string(), other_game});
    if (other_game && !request.other_game_allowed) {
        events(OtherGameRefused{cartridge.name, version->game.name});
        return end(SaveMemoryOutcome::OtherGame, place.bytes);
    }

    bool unreadable = false;
    const std::optional<Bytes> wanted =
        wanted_save(request, version, save_shape(place), [&](const SaveMemoryEvent& event) {
            unreadable = unreadable || std::holds_alternative<SaveFileUnreadable>(event);
            events(event);
        });
    if (!wanted) {
        return end(unreadable ? SaveMemoryOutcome::FileFailed : SaveMemoryOutcome::FileDoesNotFit,
                   place.bytes);
    }

    SaveWriter writer(session, events);
    const std::optional<SettledSave> current = writer.read_settled();
    if (!current)
        return end(SaveMemoryOutcome::ReadFailed, place.bytes);
    if (request.canceled && request.canceled()) {
        events(SaveMemoryCanceled{});
        return end(SaveMemoryOutcome::Canceled, place.bytes);
    }

    FileError vault_error;
    const std::optional<SaveVersion> backup = vault.store(
        cartridge, current->bytes, kSourceBeforeWrite, {}, current->unsettled_bytes, vault_error);
    if (!backup) {
        events(SaveVersionNotStored{request.vault.u8string(), vault_error});
        return end(SaveMemoryOutcome::BackupFailed, place.bytes);
    }
    events(SaveVersionStored{backup->id, backup->sha1, backup->source, backup->unstable});
    // A save that reads differently each time cannot be put back for sure: nothing is written.
    if (backup->unstable)
        return end(SaveMemoryOutcome::Unstable, place.bytes, backup->id);

    // From here on the run goes to its end: a write stopped halfway would leave neither save.
    if (!writer.write_and_verify(*wanted)) {
        const bool restored = writer.write_and_verify(current->bytes);
        events(BackupWrittenBack{backup->id, restored});
        return end(SaveMemoryOutcome::WriteFailed, place.bytes, backup->id);
    }
    SaveMemoryResult result = end(SaveMemoryOutcome::Done, place.bytes, backup->id);
    result.crc = crc32(wanted->data(), static_cast<std::uint32_t>(wanted->size()));
    result.sha1 = save_sha1(*wanted);
    events(SaveMemoryWritten{place.bytes, result.crc, result.sha1});
    return result;
}

}  // namespace kestrel
