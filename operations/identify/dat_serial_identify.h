#pragma once
// Naming a cartridge that the catalogue does not know by its header's serial in the loaded
// DATs, and taking their size for the dump when every entry agrees on one and the bus does
// not contradict it.

#include <optional>
#include <string_view>

#include "catalog/dat_library.h"
#include "operations/cartridge_header_events.h"
#include "operations/dat_serial_events.h"

namespace kestrel {

// The product code of an MD header's serial field: type ("GM", "AI", ...) left out.
// "GM T-48073 -00" -> "T-48073 -00"; "GM00001009-00" -> "00001009-00".
std::string_view md_product_code(std::string_view serial);

// MD: the header's product code in the DATs; a common size is checked on the bus (the
// device must be held). Nothing when no DAT serving the MD carries serials or the header
// states none.
std::optional<DatSerialLooked> md_dat_serial(const DatLibrary& dats, const MdHeaderFound& found);

// SMS: the header's product code in the DATs; a common size is compared with the size the
// paging probe or the fixed windows showed. Nothing when no DAT serving the SMS carries
// serials or the header states no product code.
std::optional<DatSerialLooked> sms_dat_serial(const DatLibrary& dats, const SmsHeaderFound& found);

}  // namespace kestrel
