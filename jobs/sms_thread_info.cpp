#include "jobs/sms_thread_info.h"

#include <mutex>

#include "catalog/sms_catalog.h"
#include "device/checksums.h"
#include "device/command_blocks.h"
#include "device/device_link.h"
#include "jobs/job_steps.h"
#include "jobs/rom_size_preset.h"

namespace {

// The key window: 8 KiB of the cartridge window at 0x4000 after the paging reset.
constexpr std::uint32_t kKeyWindowAddress = 0x4000;
constexpr std::uint32_t kKeyWindowSize = 8192;

}  // namespace

smsThreadInfo::smsThreadInfo(QObject* parent) : QThread(parent) {}

void smsThreadInfo::canceled() {
    cancel_flag = 1;
}

void smsThreadInfo::run() {
    using namespace kestrel;
    cancel_flag = 0;
    std::lock_guard<std::mutex> device_in_use(device_lock());

    if (!find_dumper(*this))
        return;
    log_device_information(*this);

    // Reset the paging registers, so that the key window shows bank 0 whatever an earlier
    // run selected. The last register is written twice on purpose.
    write_cart_byte(0xFFFD, 0);
    write_cart_byte(0xFFFE, 0);
    write_cart_byte(0xFFFF, 0);
    write_cart_byte(0xFFFF, 0);

    std::uint8_t key_window[kKeyWindowSize] = {};
    read_rom8(kKeyWindowAddress, key_window, kKeyWindowSize);
    const std::uint32_t key = crc32(key_window, kKeyWindowSize);

    const auto index = sms_catalog_lookup(key);
    if (!index || sms_catalog[*index].size == 0) {
        log_cartridge_miss(*this);
        return;
    }
    const SmsCatalogEntry& entry = sms_catalog[*index];
    emit log(tr("Find game: ") + QString::fromLatin1(entry.name));
    emit log(tr("Please set ROM SIZE to ") + QString::number(entry.size / 1024) +
             tr(" Kbytes to dump ROM."));
    preset_rom_size(owner, static_cast<int>(entry.size));
}
