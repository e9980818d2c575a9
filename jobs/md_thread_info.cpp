#include "jobs/md_thread_info.h"

#include "catalog/md_catalog.h"
#include "jobs/cartridge_lines.h"
#include "jobs/cartridge_title.h"
#include "jobs/dat_serial_lines.h"
#include "jobs/job_steps.h"
#include "operations/identify/identify.h"
#include "ui/rom_size_preset.h"

mdThreadInfo::mdThreadInfo(QObject* parent) : QThread(parent) {}

void mdThreadInfo::canceled() {
    cancel_flag = 1;
}

void mdThreadInfo::run() {
    using namespace kestrel;
    cancel_flag = 0;
    const Identification identification = identify_cartridge(
        Console::MD,
        [this](const Event& event) {
            if (log_identify_event(*this, event))
                return;
            if (const auto* hit = std::get_if<MdCatalogHit>(&event)) {
                const MdCatalogEntry& entry = md_catalog[hit->index];
                emit log(tr("--MD/GENS Cartridge information--"));
                emit log(tr("Title: ") + gbk_text(entry.title));
                emit log(tr("Year: ") + gbk_text(entry.year));
                emit log(tr("Publisher: ") + gbk_text(entry.publisher));
                emit log(tr("Alt Title: ") + gbk_text(entry.alt_title));
                emit log(tr("Size: ") + QString::number(entry.size / 1024) + tr("KB"));
                preset_rom_size(owner, static_cast<int>(entry.size));
            } else if (const auto* header = std::get_if<MdHeaderFound>(&event)) {
                log_md_header(*this, *header);
            } else if (const auto* looked = std::get_if<DatSerialLooked>(&event)) {
                log_dat_serial(*this, Console::MD, *looked);
            }
        },
        dats, {kDumperWait, [this] { return cancel_flag || isInterruptionRequested(); }});
    if (identification.canceled)
        emit log(tr("Info canceled."));
    emit title_learned(md_cartridge_title(identification));
    emit serial_game_learned(serial_game_title(identification));
}
