#include "jobs/md_thread_dump.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "device/device_link.h"
#include "jobs/dump_buffer.h"
#include "jobs/job_steps.h"

namespace {

// The unit of one read of the ROM file.
constexpr std::uint32_t kPieceSize = 131072;

}  // namespace

mdThreadDump::mdThreadDump(QObject* parent) : QThread(parent) {}

void mdThreadDump::canceled() {
    cancel_flag = 1;
}

void mdThreadDump::run() {
    using namespace kestrel;
    cancel_flag = 0;
    std::lock_guard<std::mutex> device_in_use(device_lock());

    const std::uint32_t size = static_cast<std::uint32_t>(rom_size);
    std::optional<DumpBuffer> image = begin_dump(*this, size);
    if (!image)
        return;

    emit set_progress(1, rom_size);
    // Every ROM SIZE choice is whole pieces; any other size ends on a shorter read, so the
    // file never holds bytes that were not read.
    for (std::uint32_t offset = 0; offset < size; offset += kPieceSize) {
        const std::uint32_t length = std::min(kPieceSize, size - offset);
        if (read_rom(offset, image->data() + offset, length) < static_cast<int>(length)) {
            fail_dump_read(*this, offset);
            return;
        }
        emit set_progress(static_cast<int>(offset), rom_size);
        if (end_if_canceled(*this))
            return;
    }
    save_dump(*this, image->data(), size);
}
