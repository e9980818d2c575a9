#pragma once
// The SMS cartridge RAM, switched into the window at 0x8000 by the mapper's control
// register 0xFFFC (bit 3: RAM instead of ROM; bit 2: its second 16 KiB).

#include <cstdint>

namespace kestrel {

// The SMS cartridge window at which the RAM shows, and the size of one RAM bank.
inline constexpr std::uint32_t kSmsRamWindow = 0x8000;
inline constexpr std::uint32_t kSmsRamBank = 0x4000;

// Held for the whole of a save-memory operation on SMS: it starts from the mapper's start
// values and puts them back when it goes, whatever happened in between, so that a later
// dump or identify finds the ROM where it expects it.
class SmsRamAccess {
  public:
    SmsRamAccess();
    ~SmsRamAccess();
    SmsRamAccess(const SmsRamAccess&) = delete;
    SmsRamAccess& operator=(const SmsRamAccess&) = delete;

    // Switches RAM bank 0 or 1 into the window; false when the command could not be sent.
    bool show_ram_bank(std::uint32_t bank);
    // Puts the ROM back into the window; false when the command could not be sent.
    bool show_rom();

  private:
    static void reset_registers();
};

}  // namespace kestrel
