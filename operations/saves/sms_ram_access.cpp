/*
 * Switches the cartridge RAM in and out by writing the mapper registers from 0xFFFC to 0xFFFF, and
 * writes their start values both on construction and on destruction.
 */
#include "operations/saves/sms_ram_access.h"

#include "device/command_blocks.h"

namespace kestrel {
namespace {

constexpr std::uint32_t kControl = 0xFFFC;
constexpr std::int32_t kRamEnable = 0x08;
constexpr std::int32_t kSecondBank = 0x04;

}  // namespace

SmsRamAccess::SmsRamAccess() {
    reset_registers();
}

SmsRamAccess::~SmsRamAccess() {
    reset_registers();
}

bool SmsRamAccess::show_ram_bank(std::uint32_t bank) {
    // Bank 0 writes 0x08 and bank 1 writes 0x08 | 0x04 = 0x0C; any other non-zero bank also
    // selects the second.
    return write_cart_byte(kControl, kRamEnable | (bank != 0 ? kSecondBank : 0)) != 0;
}

bool SmsRamAccess::show_rom() {
    return write_cart_byte(kControl, 0) != 0;
}

void SmsRamAccess::reset_registers() {
    // RAM off first, then the slots' start banks: 0, 1 and 2.
    write_cart_byte(kControl, 0);
    write_cart_byte(0xFFFD, 0);
    write_cart_byte(0xFFFE, 1);
    write_cart_byte(0xFFFF, 2);
}

}  // namespace kestrel
