#include "jobs/sms_thread_info.h"

#include "catalog/sms_catalog.h"
#include "jobs/cartridge_lines.h"
#include "jobs/cartridge_title.h"
#include "jobs/dat_serial_lines.h"
#include "jobs/job_steps.h"
#include "operations/identify/identify.h"
#include "ui/rom_size_preset.h"

smsThreadInfo::smsThreadInfo(QObject* parent) : QThread(parent) {}

void smsThreadInfo::canceled() {
    cancel_flag = 1;
}

void smsThreadInfo::run() {
    using namespace kestrel;
    cancel_flag = 0;
    const Identification identification = identify_cartridge(
        Console::SMS,
        [this](const Event& event) {
            if (log_identify_event(*this, event)) {
                if (const auto* mapper = std::get_if<SmsMapperFound>(&event))
                    log_header_size(*this, Console::SMS, mapper->size);
                return;
            }
            if (const auto* hit = std::get_if<SmsCatalogHit>(&event)) {
                const SmsCatalogEntry& entry = sms_catalog[hit->index];
                emit log(tr("Find game: ") + QString::fromLatin1(entry.name));
                emit log(tr("Please set ROM SIZE to ") + QString::number(entry.size / 1024) +
                         tr(" Kbytes to dump ROM."));
                preset_rom_size(owner, static_cast<int>(entry.size));
            } else if (const auto* header = std::get_if<SmsHeaderFound>(&event)) {
                log_sms_header(*this, *header);
            } else if (const auto* looked = std::get_if<DatSerialLooked>(&event)) {
                log_dat_serial(*this, Console::SMS, *looked);
            }
        },
        dats, {kDumperWait, [this] { return cancel_flag || isInterruptionRequested(); }});
    if (identification.canceled)
        emit log(tr("Info canceled."));
    emit title_learned(sms_cartridge_title(identification));
    emit serial_game_learned(serial_game_title(identification));
    emit mapper_learned(static_cast<int>(identification.sms_mapper));
}
