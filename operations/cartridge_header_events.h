#pragma once
// What the core reports of a cartridge's own header: the header itself, the ROM size it
// leads to and how the bus agreed, and after a dump, the internal checksum.

#include <cstdint>
#include <optional>

#include "cartridge/checksum_check.h"
#include "cartridge/md_header.h"
#include "cartridge/size_check.h"
#include "cartridge/sms_header.h"
#include "cartridge/sms_mapper.h"

namespace kestrel {

// Where a ROM size learned from the cartridge came from.
enum class RomSizeSource {
    Header,             // the header's stated size
    SizeTable,          // the header states a wrong size that a table of known cartridges mends
    PagingProbe,        // SMS: the paging register showed where the banks repeat
    FixedWindows,       // SMS without paging: where the fixed windows repeat
    CodemastersHeader,  // SMS: the bank count of the Codemasters header at 0x7FE0
    ReachableLimit,     // MD: a larger ROM's first 4 MiB, all the device reaches
};

// The ROM size a header and the bus agree on, if any.
struct RomSizeFinding {
    std::optional<std::uint32_t> size;
    RomSizeSource source = RomSizeSource::Header;
    SizeCheck bus_check = SizeCheck::Inconclusive;  // what the bus said of the header's size
};

// The catalogue did not know the MD cartridge; its header did. `unsettled` when the header
// read differently a second time, `garbled_serial` when its serial holds a character no
// serial has (both signs of dirty contacts): then its title, serial and size are evidence
// of a bad read, and nothing is named or sized from them.
struct MdHeaderFound {
    MdHeader header;
    RomSizeFinding size;
    bool unsettled = false;
    bool garbled_serial = false;
    // What the device is not known to reach; for a ROM past 4 MiB `size` is the first 4 MiB.
    std::optional<MdUnreachable> unreachable;

    bool doubtful() const { return unsettled || garbled_serial; }
};

// The SMS cartridge pages its ROM with another mapper than Sega's (a dump reads it through
// that one); a Codemasters cartridge's header gives its size.
struct SmsMapperFound {
    SmsMapper mapper = SmsMapper::Sega;
    RomSizeFinding size;  // from the Codemasters header's bank count; none without one
};

// A dump of an MD cartridge whose header names what the device is not known to reach: it
// read `read` bytes of the `declared` the header states. The image of a ROM past 4 MiB is
// incomplete (Info sizes its dump at 4 MiB); save memory that shares the ROM's addresses
// leaves the image as it showed at power-on.
struct CartridgeNotWhollyReachable {
    MdUnreachable part = MdUnreachable::RomPast4MiB;
    std::uint32_t declared = 0;
    std::uint32_t read = 0;
};

// The catalogue did not know the SMS cartridge; its header did.
struct SmsHeaderFound {
    SmsHeader header;
    RomSizeFinding size;
};

// The dumped image's internal checksum: the header's value against the image's. `header`
// is false when the image has no header to check; `computed` is absent where the image does
// not hold every byte the checksum covers.
struct ChecksumChecked {
    bool header = false;
    ChecksumCheck result = ChecksumCheck::CannotCheck;
    std::uint16_t stated = 0;
    std::optional<std::uint16_t> computed;
};

// SMS: the image's key window matched sms_catalog[index], whose image_crc the image's CRC-32
// equals or not.
struct CatalogImageChecked {
    std::size_t index;
    bool matches;
};

}  // namespace kestrel
