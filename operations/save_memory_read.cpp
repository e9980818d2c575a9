#include "operations/save_memory_read.h"

#include "device/atomic_file.h"
#include "device/checksums.h"
#include "operations/save_memory_bus.h"
#include "operations/save_memory_session.h"

namespace kestrel {
namespace {

SaveMemoryResult end(SaveMemoryOutcome outcome, std::uint32_t bytes = 0, std::uint32_t crc = 0) {
    SaveMemoryResult result;
    result.outcome = outcome;
    result.bytes = bytes;
    result.crc = crc;
    return result;
}

}  // namespace

SaveMemoryResult read_save_memory(const SaveMemoryReadRequest& request,
                                  const SaveMemoryEventSink& events) {
    SaveMemorySession session(request.console, request.md, {request.dumper_wait, request.canceled},
                              events);
    if (!session.place())
        return end(session.outcome());
    const SaveMemoryPlace& place = *session.place();

    std::vector<std::uint8_t> save;
    const SaveTransfer read = read_save_bytes(
        place, session.sms(), save,
        [&](std::uint32_t done) {
            events(SaveBytesRead{done, place.bytes});
        },
        request.canceled);
    if (read.outcome == SaveTransfer::Outcome::Failed) {
        events(SaveReadFailed{read.offset});
        return end(SaveMemoryOutcome::ReadFailed);
    }
    if (read.outcome == SaveTransfer::Outcome::Canceled) {
        events(SaveMemoryCanceled{});
        return end(SaveMemoryOutcome::Canceled);
    }

    const SaveLayout layout = request.console == Console::SMS ? SaveLayout::Packed : request.layout;
    const std::vector<std::uint8_t> file_bytes = encode_save(save, layout, save_shape(place));
    AtomicFile file;
    if (!file.open(request.path) || !file.write(file_bytes.data(), file_bytes.size()) ||
        !file.commit()) {
        events(SaveFileFailed{file.error()});
        return end(SaveMemoryOutcome::FileFailed);
    }
    const std::uint32_t crc =
        crc32(file_bytes.data(), static_cast<std::uint32_t>(file_bytes.size()));
    events(SaveFileWritten{static_cast<std::uint32_t>(file_bytes.size()), crc, layout});
    return end(SaveMemoryOutcome::Done, place.bytes, crc);
}

}  // namespace kestrel
