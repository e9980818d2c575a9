#pragma once
// Identifying the inserted cartridge: the dumper's identity, then the cartridge's key
// window looked up in the console's built-in catalogue, else its header, and the header's
// serial in the loaded DATs.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "catalog/dat_library.h"
#include "device/console.h"
#include "operations/cartridge_header_events.h"
#include "operations/dumper/dumper_wait.h"
#include "operations/events.h"

namespace kestrel {

// What an identify run learned.
struct Identification {
    bool device_found = false;
    bool dumper_in_use = false;                // another program held the dumper for the whole wait
    bool canceled = false;                     // the wait for the dumper was canceled
    std::uint32_t key_crc = 0;                 // CRC-32 of the key window
    std::optional<std::size_t> catalog_index;  // entry of the console's catalogue
    std::optional<std::uint32_t> rom_size;     // the size a dump should read, when known
    // What the cartridge's own header said, when the catalogue did not know it.
    std::optional<MdHeaderFound> md_header;
    std::optional<SmsHeaderFound> sms_header;
    // What the DATs said of the header's serial, when a DAT for the console has serials.
    std::optional<DatSerialLooked> dat_serial;
    // The cartridge is unknown and looks like one of the other console (CartridgeUnknown).
    std::optional<Console> looks_like;
    // SMS: the mapper a dump reads the cartridge through (found when the catalogue gave no
    // size; Sega otherwise). A Codemasters header's size is rom_size then.
    SmsMapper sms_mapper = SmsMapper::Sega;
    RomSizeFinding mapper_size;
};

// Identifies the cartridge in the dumper, holding the dumper for the whole run (waiting for
// another program that holds it, as `wait` says: dumper_hold.h). Reports
// DeviceNotFound, or DeviceInformation followed by the catalogue's answer, a hit
// (MdCatalogHit, SmsCatalogHit); where the catalogue leaves the cartridge unknown, what
// its header says (MdHeaderFound, SmsHeaderFound) and what `dats` (may be null) say of
// its serial (DatSerialLooked); and CartridgeUnknown when none of them tells the size. The
// DATs' size, where they agree on one, is the size a dump should read.
Identification identify_cartridge(Console console, const EventSink& events,
                                  const DatLibrary* dats = nullptr, const DumperWait& wait = {});

}  // namespace kestrel
