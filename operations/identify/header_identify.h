#pragma once
// Identifying a cartridge that the catalogue does not know by its own header, and finding
// its ROM size: the header's word, mended by the table of known wrong headers and
// cross-checked on the bus.

#include <cstdint>
#include <optional>

#include "cartridge/md_mirror_probe.h"
#include "cartridge/sms_mapper.h"
#include "operations/cartridge_header_events.h"

namespace kestrel {

// MD: the header in the cartridge's first bytes (`start`, at least 0x200 of them), its size
// checked by the mirror probe on the device.
std::optional<MdHeaderFound> identify_md_header(const std::uint8_t* start, std::uint32_t length);

// MD: what the bus says of `size` for the cartridge of `header`, its save memory window left
// out of the samples.
MdMirrorReport probe_md_size(const MdHeader& header, std::optional<std::uint32_t> size);

// SMS: reads the first 32 KiB through the fixed windows, then, unless `size_known` (by the
// Codemasters header), probes the paging register of `mapper` for the size. Leaves the
// window on bank 0: the Sega registers reset to 0 as the identify run found them, the other
// mappers on their power-on bank.
std::optional<SmsHeaderFound> identify_sms_header(SmsMapper mapper, bool size_known);

}  // namespace kestrel
