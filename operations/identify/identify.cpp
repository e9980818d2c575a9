#include "operations/identify/identify.h"

#include <algorithm>

#include "cartridge/sms_header.h"
#include "catalog/md_catalog.h"
#include "catalog/sms_catalog.h"
#include "device/checksums.h"
#include "device/device_link.h"
#include "operations/dump_buffer.h"
#include "operations/dumper/device_session.h"
#include "operations/dumper/dumper_hold.h"
#include "operations/identify/dat_serial_identify.h"
#include "operations/identify/header_identify.h"
#include "operations/identify/sms_mapper_probe.h"

namespace kestrel {
namespace {

// The key window: 8 KiB.
constexpr std::uint32_t kKeyWindowSize = 8192;
// MD: the vectors and the header, read again to tell a settled header from a garbled one.
constexpr std::uint32_t kMdHeaderEnd = 0x200;
// SMS: the key window is read through the cartridge window at 0x4000 after the paging
// reset.
constexpr std::uint32_t kSmsKeyWindowAddress = 0x4000;

// MD: the cartridge's first 8 KiB, through the plain ROM view. The read's result is not
// looked at: a key over whatever arrived simply finds nothing.
// What the DATs say of the header's serial, after the header's own lines.
void look_up_serial(Identification& found, std::optional<DatSerialLooked> looked,
                    const EventSink& events) {
    if (!looked)
        return;
    events(*looked);
    if (looked->rom_size)
        found.rom_size = looked->rom_size;
    found.dat_serial = std::move(looked);
}

// An SMS cartridge read through the MD view shows byte A at offset 2A + 1: its "TMR SEGA"
// at one of the header's places, in the odd bytes, tells that SMS was meant.
bool sms_cartridge_in_md_view() {
    static constexpr char kSignature[] = "TMR SEGA";
    for (std::size_t offset : kSmsHeaderOffsets) {
        std::uint8_t view[2 * 8] = {};
        if (read_rom(static_cast<std::uint32_t>(2 * offset), view, sizeof view) != int{sizeof view})
            continue;
        bool same = true;
        for (std::size_t index = 0; index < 8 && same; ++index)
            same = view[2 * index + 1] == static_cast<std::uint8_t>(kSignature[index]);
        if (same)
            return true;
    }
    return false;
}

void identify_md(Identification& found, const DatLibrary* dats, const EventSink& events) {
    DumpBuffer key_window(kKeyWindowSize);
    read_rom(0, key_window.data(), kKeyWindowSize);
    found.key_crc = crc32(key_window.data(), kKeyWindowSize);

    found.catalog_index = md_catalog_lookup(found.key_crc);
    if (found.catalog_index) {
        events(MdCatalogHit{*found.catalog_index});
        const std::uint32_t size = md_catalog[*found.catalog_index].size;
        if (size != 0) {
            found.rom_size = size;
            return;
        }
        events(CartridgeUnknown{});
        return;
    }
    found.md_header = identify_md_header(key_window.data(), kKeyWindowSize);
    if (found.md_header) {
        // The header's 512 bytes read again: a dirty contact garbles its text differently
        // each time, and a name or size taken from it would be wrong.
        std::uint8_t again[kMdHeaderEnd] = {};
        found.md_header->unsettled = read_rom(0, again, kMdHeaderEnd) != int{kMdHeaderEnd} ||
                                     !std::equal(again, again + kMdHeaderEnd, key_window.data());
        // A line that stays wrong reads the same twice; the serial's pattern shows it.
        found.md_header->garbled_serial = !md_serial_well_formed(found.md_header->header.serial);
        found.md_header->unreachable = md_unreachable(found.md_header->header);
        // A dump reads only what the device reaches.
        RomSizeFinding& size = found.md_header->size;
        if (found.md_header->unreachable == MdUnreachable::RomPast4MiB && size.size &&
            *size.size > kMdReachableRom) {
            size.size = kMdReachableRom;
            size.source = RomSizeSource::ReachableLimit;
            size.bus_check = SizeCheck::Inconclusive;
        }
        events(*found.md_header);
        if (!found.md_header->doubtful()) {
            found.rom_size = found.md_header->size.size;
            if (dats)
                look_up_serial(found, md_dat_serial(*dats, *found.md_header), events);
            if (found.md_header->unreachable == MdUnreachable::RomPast4MiB && found.rom_size)
                found.rom_size = std::min(*found.rom_size, kMdReachableRom);
        }
    }
    if (!found.rom_size) {
        if (!found.md_header && sms_cartridge_in_md_view())
            found.looks_like = Console::SMS;
        events(CartridgeUnknown{found.looks_like});
    }
}

// SMS: the paging registers reset, so that the key window shows bank 0 whatever an earlier
// run selected, then 8 KiB of the window at 0x4000.
void identify_sms(Identification& found, const DatLibrary* dats, const EventSink& events) {
    reset_sms_paging();

    std::uint8_t key_window[kKeyWindowSize] = {};
    read_rom8(kSmsKeyWindowAddress, key_window, kKeyWindowSize);
    found.key_crc = crc32(key_window, kKeyWindowSize);

    found.catalog_index = sms_catalog_lookup(found.key_crc);
    if (!found.catalog_index || sms_catalog[*found.catalog_index].size == 0) {
        const SmsMapperFinding mapper = find_sms_mapper();
        found.sms_mapper = mapper.mapper;
        if (mapper.codemasters) {
            found.mapper_size.size = std::uint32_t{mapper.codemasters->banks} * kSmsBankBytes;
            found.mapper_size.source = RomSizeSource::CodemastersHeader;
            found.rom_size = found.mapper_size.size;
        }
        if (mapper.mapper != SmsMapper::Sega)
            events(SmsMapperFound{mapper.mapper, found.mapper_size});
        found.sms_header = identify_sms_header(mapper.mapper, found.rom_size.has_value());
        if (found.sms_header) {
            events(*found.sms_header);
            if (!found.rom_size)
                found.rom_size = found.sms_header->size.size;
            if (dats)
                look_up_serial(found, sms_dat_serial(*dats, *found.sms_header), events);
        }
        if (!found.rom_size)
            events(CartridgeUnknown{});
        return;
    }
    events(SmsCatalogHit{*found.catalog_index});
    found.rom_size = sms_catalog[*found.catalog_index].size;
}

}  // namespace

Identification identify_cartridge(Console console, const EventSink& events, const DatLibrary* dats,
                                  const DumperWait& wait) {
    const DumperHold dumper(wait, events);
    Identification found;
    found.dumper_in_use = dumper.outcome() == DumperHoldOutcome::InUse;
    found.canceled = dumper.outcome() == DumperHoldOutcome::Canceled;
    if (dumper.outcome() != DumperHoldOutcome::Held)
        return found;
    found.device_found = true;
    events(device_information());
    if (console == Console::MD)
        identify_md(found, dats, events);
    else
        identify_sms(found, dats, events);
    return found;
}

}  // namespace kestrel
