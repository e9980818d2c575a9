/*
 * Finds where a cartridge's save memory lies and how large it is, using reads and bank switches
 * but no writes to the save itself. The MD path trusts the header first and falls back on the
 * panel's settings, while the SMS path compares what the window shows with ROM and with each RAM
 * bank switched in. Both finish through found or refuse, which report the closing event and give
 * the matching result. The place they give is what the transfers work from, and save_shape reduces
 * it to what the save file's layout needs.
 */
#include "operations/saves/save_memory_location.h"

#include <algorithm>
#include <vector>

#include "cartridge/md_header.h"
#include "device/device_link.h"
#include "operations/dump_buffer.h"
#include "operations/saves/sms_ram_access.h"

namespace kestrel {
namespace {

constexpr std::uint32_t kMdHeaderRead = 4096;  // an aligned read that holds 0x100..0x1FF

std::optional<SaveMemoryPlace> refuse(const SaveMemoryEvent& why,
                                      const SaveMemoryEventSink& events) {
    events(why);
    return std::nullopt;
}

std::optional<SaveMemoryPlace> found(const SaveMemoryPlace& place,
                                     const SaveMemoryEventSink& events) {
    events(SaveMemoryFound{place.bytes});
    return place;
}

// The header's place, on the lane it names: a single-lane start on the wrong byte of its
// word is moved onto the lane.
SaveMemoryPlace header_place(const MdSaveMemory& save) {
    SaveMemoryPlace place;
    place.console = Console::MD;
    place.bytes = save.bytes();
    // The single lanes keep the default step of 2. An odd-lane start of 0x200000 becomes 0x200001,
    // and an even-lane start of 0x200001 becomes 0x200000.
    switch (save.lanes) {
        case MdSaveLanes::Odd:
            place.md_start = save.start | 1;
            break;
        case MdSaveLanes::Even:
            place.md_start = save.start & ~1u;
            break;
        case MdSaveLanes::Both:
            place.md_start = save.start;
            place.md_step = 1;
            break;
    }
    return place;
}

std::optional<SaveMemoryPlace> locate_md(const MdSaveSettings& settings,
                                         const SaveMemoryEventSink& events) {
    DumpBuffer image(kMdHeaderRead);
    if (!image.valid() || read_rom(0, image.data(), kMdHeaderRead) != int{kMdHeaderRead})
        return refuse(SaveReadFailed{0}, events);
    const std::optional<MdHeader> header = parse_md_header(image.data(), kMdHeaderRead);
    const std::optional<MdSaveMemory> save = header ? header->save_memory : std::nullopt;
    // With the panel set to EEPROM its RAM size does not stand in, so 0 is reported. This event
    // does not end the search; a second one follows with the result.
    if (!save)
        events(SaveMemoryNotDeclared{settings.eeprom ? 0 : settings.ram_size});

    // A save the header declares decides alone; the panel's EEPROM setting counts only without
    // one.
    if (save ? save->kind == MdSaveKind::Eeprom : settings.eeprom)
        return refuse(SaveMemoryIsEeprom{}, events);
    // rom_end is the last address, hence >=, while the panel's rom_size below is a count, hence >.
    // A ROM of exactly 2 MiB ends at 0x1FFFFF and passes both.
    if (header && header->rom_size && header->rom_end >= kMdSaveRomLimit)
        return refuse(SaveMemorySharesRom{header->rom_end}, events);
    // Checked even when the header declares a save memory, so a large panel ROM size refuses the
    // cartridge too.
    if (settings.rom_size > kMdSaveRomLimit)
        return refuse(SaveMemorySharesRom{settings.rom_size - 1}, events);
    if (save)
        return found(header_place(*save), events);
    if (settings.ram_size == 0)
        return refuse(NoSaveMemory{}, events);
    SaveMemoryPlace place;
    place.console = Console::MD;
    place.bytes = settings.ram_size;
    place.md_start = kMdDefaultSaveStart;
    return found(place, events);
}

// The RAM's size from how it repeats: a RAM smaller than the window shows again in its
// second half, and one smaller than two banks shows the same in both. Nothing is written
// to it: a window that shows the ROM with the RAM switched in means there is none.
std::optional<SaveMemoryPlace> locate_sms(SmsRamAccess& ram, const SaveMemoryEventSink& events) {
    std::vector<std::uint8_t> rom(kSmsRamBank), first(kSmsRamBank), second(kSmsRamBank);
    // The order matters: all three reads go through the same window, so each must directly follow
    // its own switch. The chain stops at the first step that fails.
    const bool read = ram.show_rom() && read_rom8(kSmsRamWindow, rom.data(), kSmsRamBank) &&
                      ram.show_ram_bank(0) && read_rom8(kSmsRamWindow, first.data(), kSmsRamBank) &&
                      ram.show_ram_bank(1) && read_rom8(kSmsRamWindow, second.data(), kSmsRamBank);
    if (!read)
        return refuse(SaveReadFailed{0}, events);
    // Both banks must match the ROM; one that differs is enough to go on to the size.
    if (first == rom && second == rom)
        return refuse(NoSaveMemory{}, events);
    SaveMemoryPlace place;
    place.console = Console::SMS;
    const auto half = first.begin() + kSmsRamBank / 2;
    // Differing banks settle 32 KiB without looking at the halves. Only when the banks agree does
    // the first one tell 8 KiB (equal halves) from 16 KiB.
    if (first != second)
        place.bytes = 2 * kSmsRamBank;
    else if (std::equal(first.begin(), half, half))
        place.bytes = kSmsRamBank / 2;
    else
        place.bytes = kSmsRamBank;
    return found(place, events);
}

}  // namespace

// The step is tested before the start's parity, because a save on both lanes may start at an even
// or odd address. With step 2, a start of 0x200001 gives Odd.
SaveShape save_shape(const SaveMemoryPlace& place) {
    SaveShape shape;
    shape.bytes = place.bytes;
    if (place.console == Console::SMS)
        shape.lanes = SaveLanes::Sms;
    else if (place.md_step == 1)
        shape.lanes = SaveLanes::Both;
    else
        shape.lanes = place.md_start % 2 == 1 ? SaveLanes::Odd : SaveLanes::Even;
    return shape;
}

// `sms` must not be null for SMS, as it is dereferenced unchecked.
std::optional<SaveMemoryPlace> locate_save_memory(Console console, const MdSaveSettings& settings,
                                                  SmsRamAccess* sms,
                                                  const SaveMemoryEventSink& events) {
    if (console == Console::MD)
        return locate_md(settings, events);
    return locate_sms(*sms, events);
}

}  // namespace kestrel
