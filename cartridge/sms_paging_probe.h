#pragma once
// Finding a Master System ROM's size through its paging register: banks are taken modulo
// the ROM's bank count, so selecting bank n of an n-bank ROM shows bank 0 again.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cartridge/size_check.h"

namespace kestrel {

inline constexpr std::uint32_t kSmsBankWindow = 0x4000;
inline constexpr std::uint32_t kSmsBankBytes = 0x4000;

// The cartridge's 8-bit view with one paged 16 KiB window; the dumping core implements it
// over the device (the paging write and the ROM reads).
class SmsBankWindow {
  public:
    virtual ~SmsBankWindow() = default;
    // Pages ROM bank `bank` into the window at bank_window().
    virtual bool select_bank(std::uint8_t bank) = 0;
    // Reads `length` bytes at cartridge address `address` (0x0000..0xBFFF).
    virtual bool read(std::uint32_t address, std::uint8_t* out, std::size_t length) = 0;
    // Where the paged bank shows: 0x4000 through the Sega mapper's 0xFFFF, 0x8000 through the
    // Codemasters and Korean mappers.
    virtual std::uint32_t bank_window() const { return kSmsBankWindow; }
};

enum class SmsSizeSource {
    Paging,        // the first bank number that showed bank 0 again
    FixedWindows,  // a cartridge without paging, by where its bytes repeat below 0xC000
    Header,        // the bus showed nothing; the header's size code
    Unknown,
};

struct SmsPagingReport {
    SizeCheck check = SizeCheck::Inconclusive;  // the size found against the header's
    std::optional<std::uint32_t> size;
    SmsSizeSource source = SmsSizeSource::Unknown;
    bool mapperless = false;  // selecting a bank changed nothing in the window
};

// Selects banks 0, 1, 2, 4, ... 128 (the powers of two the 8-bit register reaches) and
// compares a sample at the start and the middle of each with bank 0; the first that repeats
// it gives the size. A cartridge whose window never changes has no paging: its size is
// where its fixed windows 0x0000..0xBFFF repeat (8, 16, 32 or 48 KiB), or when the bus
// cannot tell (open bus above 32 KiB), the header's size of at most 48 KiB. Samples that
// are one value over and over (open bus, padding) count as nothing. `header_size` is what
// the header's size code stands for. The last bank selected stays selected.
SmsPagingReport probe_sms_paging(SmsBankWindow& window, std::optional<std::uint32_t> header_size);

}  // namespace kestrel
