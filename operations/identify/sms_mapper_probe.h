#pragma once
// Finding which mapper a Master System cartridge pages its ROM with, on the device: the Sega
// mapper shows bank 0 at 0x4000 once its registers are reset, the others keep bank 1 there;
// a write of a bank number then tells the Codemasters mapper (at 0x8000) from the Korean one
// (at 0xA000). No write reaches where cartridge RAM could be mapped: 0xFFFC and 0x4000 (the
// Codemasters RAM bit) are never written.

#include <cstdint>
#include <optional>

#include "cartridge/sms_mapper.h"
#include "cartridge/sms_paging_probe.h"

namespace kestrel {

// Pages 16 KiB bank `bank` into the window of `paging`: one write, or two of 8 KiB pages.
// False when a write was not sent.
bool select_sms_bank(const SmsBankPaging& paging, std::uint32_t bank);

// The SMS 8-bit view with the bank window of `mapper`, paged as a dump pages it.
class DeviceBankWindow : public SmsBankWindow {
  public:
    explicit DeviceBankWindow(SmsMapper mapper = SmsMapper::Sega)
        : paging_(sms_bank_paging(mapper)) {}
    bool select_bank(std::uint8_t bank) override;
    bool read(std::uint32_t address, std::uint8_t* out, std::size_t length) override;
    std::uint32_t bank_window() const override { return paging_.window; }

  private:
    SmsBankPaging paging_;
};

// The reset an SMS Info begins with: 0 to 0xFFFD, 0xFFFE and 0xFFFF, the last twice.
void reset_sms_paging();

struct SmsMapperFinding {
    SmsMapper mapper = SmsMapper::Sega;
    // The Codemasters header at 0x7FE0, of a cartridge found to have that mapper.
    std::optional<CodemastersHeader> codemasters;
};

// Finds the mapper of the cartridge whose paging registers were just reset
// (reset_sms_paging). The Sega mapper, and cartridges without paging whose windows show the
// same bytes, cost reads alone; otherwise the Codemasters register at 0x8000, then the
// Korean one at 0xA000, then the MSX one at 0x0000 are written with banks (pages) 0 and 1,
// and the one that pages the window at 0x8000 as it should (a 16 KiB bank both its halves,
// an 8 KiB page the first alone) is the mapper; it is left on 0, as at power-on. Without
// any, Sega: a cartridge of at most 48 KiB without paging reads right that way too.
SmsMapperFinding find_sms_mapper();

}  // namespace kestrel
