/*
 * Reads a cartridge's save memory, keeps it in the save vault and, when a path is given, also
 * writes it to a file in the chosen layout. A session finds the place first; then come the
 * repeated reads, the check for a blank result, the vault and last the file. Failed, canceled and
 * blank reads return before anything is stored. Later troubles only change the outcome, so the
 * file is still attempted when the vault fails.
 */
#include "operations/saves/save_memory_read.h"

#include <algorithm>

#include "device/atomic_file.h"
#include "device/checksums.h"
#include "operations/saves/save_game.h"
#include "operations/saves/save_memory_reads.h"
#include "operations/saves/save_memory_session.h"
#include "operations/saves/save_vault.h"

namespace kestrel {
namespace {

SaveMemoryResult end(SaveMemoryOutcome outcome, std::uint32_t bytes = 0) {
    SaveMemoryResult result;
    result.outcome = outcome;
    result.bytes = bytes;
    return result;
}

bool all_of_value(const std::vector<std::uint8_t>& bytes, std::uint8_t value) {
    return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; });
}

}  // namespace

SaveMemoryResult read_save_memory(const SaveMemoryReadRequest& request,
                                  const SaveMemoryEventSink& events) {
    SaveMemorySession session(request.console, request.md, {request.dumper_wait, request.canceled},
                              events);
    if (!session.place())
        return end(session.outcome());
    // Refers into the session, which therefore has to outlive each use of `place`.
    const SaveMemoryPlace& place = *session.place();

    const SettledSave read = read_settled_save(
        place, session.sms(),
        [&](std::uint32_t done) {
            events(SaveBytesRead{done, place.bytes});
        },
        request.canceled);
    if (read.transfer.outcome == SaveTransfer::Outcome::Failed) {
        events(SaveReadFailed{read.transfer.offset});
        return end(SaveMemoryOutcome::ReadFailed);
    }
    if (read.transfer.outcome == SaveTransfer::Outcome::Canceled) {
        events(SaveMemoryCanceled{});
        return end(SaveMemoryOutcome::Canceled);
    }
    events(SaveReadsCompared{read.reads, read.unsettled_bytes});
    const std::vector<std::uint8_t>& save = read.bytes;
    // Only reads that agreed can count as blank. When they differed, something changed on the bus,
    // so the voted bytes are kept even if they are all fill.
    for (const std::uint8_t fill : {std::uint8_t{0xFF}, std::uint8_t{0x00}}) {
        if (read.unsettled_bytes == 0 && all_of_value(save, fill)) {
            events(NoSaveMemoryAnswered{fill});
            return end(SaveMemoryOutcome::NoSaveMemory, place.bytes);
        }
    }

    SaveMemoryResult result = end(SaveMemoryOutcome::Done, place.bytes);
    // Both checksums cover the save's own bytes, so they do not depend on the file's layout.
    result.crc = crc32(save.data(), static_cast<std::uint32_t>(save.size()));
    result.sha1 = save_sha1(save);
    const SaveVault vault(request.vault);
    FileError vault_error;
    // read_save_game reads the header over the device, so the session must still be alive here. If
    // that read fails, the save is stored under a game known by its console alone.
    const std::optional<SaveVersion> version =
        vault.store(read_save_game(request.console, request.history, save_shape(place).lanes), save,
                    kSourceCartridge, {}, read.unsettled_bytes, vault_error);
    if (version) {
        result.version = version->id;
        events(SaveVersionStored{version->id, version->sha1, version->source, version->unstable});
    } else {
        events(SaveVersionNotStored{request.vault.u8string(), vault_error});
        result.outcome = SaveMemoryOutcome::VaultFailed;
    }
    // Without a stored version the outcome stays VaultFailed, which thus outranks Unstable.
    if (read.unsettled_bytes != 0 && version)
        result.outcome = SaveMemoryOutcome::Unstable;

    if (request.path.empty())
        return result;
    const SaveLayout layout = request.console == Console::SMS ? SaveLayout::Packed : request.layout;
    const std::vector<std::uint8_t> file_bytes = encode_save(save, layout, save_shape(place));
    AtomicFile file;
    // A failure at any of the three steps replaces an earlier Unstable or VaultFailed, but the
    // result keeps its checksums and any version id.
    if (!file.open(request.path) || !file.write(file_bytes.data(), file_bytes.size()) ||
        !file.commit()) {
        events(SaveFileFailed{file.error()});
        result.outcome = SaveMemoryOutcome::FileFailed;
        return result;
    }
    // Size and CRC are the file's, not the save's: 8 KiB on the odd lane gives 16384 bytes as
    // OddBytes.
    events(SaveFileWritten{static_cast<std::uint32_t>(file_bytes.size()),
                           crc32(file_bytes.data(), static_cast<std::uint32_t>(file_bytes.size())),
                           layout});
    return result;
}

}  // namespace kestrel
