#include "jobs/md_thread_info.h"

#include <mutex>

#include "catalog/md_catalog.h"
#include "device/checksums.h"
#include "device/device_link.h"
#include "jobs/dump_buffer.h"
#include "jobs/job_steps.h"
#include "jobs/rom_size_preset.h"

namespace {

// The key window: the cartridge's first 8 KiB.
constexpr std::uint32_t kKeyWindowSize = 8192;

}  // namespace

mdThreadInfo::mdThreadInfo(QObject* parent) : QThread(parent) {}

void mdThreadInfo::canceled() {
    cancel_flag = 1;
}

void mdThreadInfo::run() {
    using namespace kestrel;
    cancel_flag = 0;
    std::lock_guard<std::mutex> device_in_use(device_lock());

    if (!find_dumper(*this))
        return;
    log_device_information(*this);

    // Read straight from the device into aligned memory; the result is not looked at.
    DumpBuffer key_window(kKeyWindowSize);
    read_rom(0, key_window.data(), kKeyWindowSize);
    const std::uint32_t key = crc32(key_window.data(), kKeyWindowSize);

    const auto index = md_catalog_lookup(key);
    if (index) {
        const MdCatalogEntry& entry = md_catalog[*index];
        emit log(tr("--MD/GENS Cartridge information--"));
        emit log(tr("Title: ") + gbk_text(entry.title));
        emit log(tr("Year: ") + gbk_text(entry.year));
        emit log(tr("Publisher: ") + gbk_text(entry.publisher));
        emit log(tr("Alt Title: ") + gbk_text(entry.alt_title));
        emit log(tr("Size: ") + QString::number(entry.size / 1024) + tr("KB"));
        preset_rom_size(owner, static_cast<int>(entry.size));
        if (entry.size != 0)
            return;
    }
    log_cartridge_miss(*this);
}
