#include "jobs/sms_thread_dump.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "device/command_blocks.h"
#include "device/device_link.h"
#include "jobs/dump_buffer.h"
#include "jobs/job_steps.h"

namespace {

// One 16 KiB bank, the unit of one read of the cartridge window.
constexpr std::uint32_t kBankSize = 0x4000;
// Images up to this size are read as the three fixed windows at 0x0000, 0x4000, 0x8000.
constexpr std::uint32_t kFixedWindowsSize = 0xC000;
// The paging register written before each bank read; which bank then shows in the
// window is the device's business.
constexpr std::uint32_t kBankRegister = 0xFFFF;
// The window every bank is read through.
constexpr std::uint32_t kBankWindow = 0x4000;

}  // namespace

smsThreadDump::smsThreadDump(QObject* parent) : QThread(parent) {}

void smsThreadDump::canceled() {
    cancel_flag = 1;
}

void smsThreadDump::run() {
    using namespace kestrel;
    cancel_flag = 0;
    std::lock_guard<std::mutex> device_in_use(device_lock());

    const std::uint32_t size = static_cast<std::uint32_t>(rom_size);
    std::optional<DumpBuffer> image = begin_dump(*this, std::max(size, kFixedWindowsSize));
    if (!image)
        return;

    emit set_progress(1, rom_size);
    if (size > kFixedWindowsSize) {
        // Every ROM SIZE choice is whole banks; any other size ends on a shorter read.
        for (std::uint32_t bank = 0; bank * kBankSize < size; ++bank) {
            const std::uint32_t offset = bank * kBankSize;
            const std::uint32_t length = std::min(kBankSize, size - offset);
            // A bank that could not be selected would read as another bank: the image
            // would look whole and be wrong, so it counts as a failed read.
            const bool selected =
                write_cart_byte(kBankRegister, static_cast<std::int32_t>(bank)) > 0;
            if (!selected || !read_rom8(kBankWindow, image->data() + offset, length)) {
                fail_dump_read(*this, offset);
                return;
            }
            emit set_progress(static_cast<int>(offset), rom_size);
            if (end_if_canceled(*this))
                return;
        }
    } else {
        // Small cartridges have no paging: the three windows show the image in order, and
        // all three are read whatever the size.
        for (std::uint32_t window = 0; window < kFixedWindowsSize; window += kBankSize) {
            if (!read_rom8(window, image->data() + window, kBankSize)) {
                fail_dump_read(*this, window);
                return;
            }
            emit set_progress(static_cast<int>(window + kBankSize), rom_size);
            if (end_if_canceled(*this))
                return;
        }
    }
    save_dump(*this, image->data(), size);
}
