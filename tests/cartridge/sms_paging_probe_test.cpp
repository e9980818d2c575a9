// The SMS paging probe on a small cartridge model: paged ROMs of every size it can reach,
// padding, cartridges without paging, open bus and no cartridge at all.

#include "cartridge/sms_paging_probe.h"

#include <gtest/gtest.h>

#include "cartridge/sms_header.h"
#include "tests/cartridge/header_fixtures.h"

namespace kestrel {
namespace {

constexpr std::uint32_t kKiB = 1u << 10;

enum class Paging { Banks, None };

// A cartridge on the 8-bit bus. With paging, the window at 0x4000 shows the selected bank,
// taken modulo the bank count; without, address A shows ROM byte A modulo the ROM size up
// to `decoded`, and open bus (0xFF) above.
class ModelCartridge : public SmsBankWindow {
  public:
    ModelCartridge(std::vector<std::uint8_t> rom, Paging paging, std::uint32_t decoded = 0xC000)
        : rom_(std::move(rom)), paging_(paging), decoded_(decoded) {}

    bool select_bank(std::uint8_t bank) override {
        if (paging_ == Paging::Banks) {
            bank_ = bank;
        }
        return !fail_;
    }

    bool read(std::uint32_t address, std::uint8_t* out, std::size_t length) override {
        for (std::size_t i = 0; i < length; ++i) {
            out[i] = byte_at(static_cast<std::uint32_t>(address + i));
        }
        return !fail_;
    }

    bool fail_ = false;

  private:
    std::uint8_t byte_at(std::uint32_t address) const {
        if (rom_.empty() || address >= decoded_) {
            return 0xFF;
        }
        if (paging_ == Paging::None || address < kSmsBankWindow) {
            return rom_[address % rom_.size()];
        }
        const std::size_t banks = rom_.size() / kSmsBankBytes;
        return rom_[(bank_ % banks) * kSmsBankBytes + (address - kSmsBankWindow) % kSmsBankBytes];
    }

    std::vector<std::uint8_t> rom_;
    Paging paging_;
    std::uint32_t decoded_;
    std::uint8_t bank_ = 2;
};

std::vector<std::uint8_t> rom(std::uint32_t size) {
    return test::patterned_bytes(size);
}

std::vector<std::uint8_t> padded_rom(std::uint32_t size, std::uint32_t used) {
    std::vector<std::uint8_t> bytes = rom(size);
    std::fill(bytes.begin() + used, bytes.end(), 0xFF);
    return bytes;
}

TEST(SmsPagingProbeTest, Layouts) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> rom;
        Paging paging;
        std::uint32_t decoded;
        std::optional<std::uint32_t> header_size;
        SizeCheck check;
        std::optional<std::uint32_t> size;
        SmsSizeSource source;
        bool mapperless;
    } cases[] = {
        {"256 KiB", rom(256 * kKiB), Paging::Banks, 0xC000, 256 * kKiB, SizeCheck::Confirms,
         256 * kKiB, SmsSizeSource::Paging, false},
        {"256 KiB, header code for 128 KiB", rom(256 * kKiB), Paging::Banks, 0xC000, 128 * kKiB,
         SizeCheck::Contradicts, 256 * kKiB, SmsSizeSource::Paging, false},
        {"64 KiB, no header",
         rom(64 * kKiB),
         Paging::Banks,
         0xC000,
         {},
         SizeCheck::Inconclusive,
         64 * kKiB,
         SmsSizeSource::Paging,
         false},
        {"1 MiB", rom(1024 * kKiB), Paging::Banks, 0xC000, 1024 * kKiB, SizeCheck::Confirms,
         1024 * kKiB, SmsSizeSource::Paging, false},
        {"2 MiB",
         rom(2048 * kKiB),
         Paging::Banks,
         0xC000,
         {},
         SizeCheck::Inconclusive,
         2048 * kKiB,
         SmsSizeSource::Paging,
         false},
        {"128 KiB, upper half 0xFF", padded_rom(128 * kKiB, 64 * kKiB), Paging::Banks, 0xC000,
         128 * kKiB, SizeCheck::Confirms, 128 * kKiB, SmsSizeSource::Paging, false},
        {"4 MiB: beyond bank 128, the header's size", rom(4096 * kKiB), Paging::Banks, 0xC000,
         512 * kKiB, SizeCheck::Inconclusive, 512 * kKiB, SmsSizeSource::Header, false},
        {"4 MiB without a header",
         rom(4096 * kKiB),
         Paging::Banks,
         0xC000,
         {},
         SizeCheck::Inconclusive,
         {},
         SmsSizeSource::Unknown,
         false},
        {"no paging, 48 KiB", rom(48 * kKiB), Paging::None, 0xC000, 48 * kKiB, SizeCheck::Confirms,
         48 * kKiB, SmsSizeSource::FixedWindows, true},
        {"no paging, 32 KiB repeating", rom(32 * kKiB), Paging::None, 0xC000, 32 * kKiB,
         SizeCheck::Confirms, 32 * kKiB, SmsSizeSource::FixedWindows, true},
        {"no paging, 16 KiB", rom(16 * kKiB), Paging::None, 0xC000, 32 * kKiB,
         SizeCheck::Contradicts, 16 * kKiB, SmsSizeSource::FixedWindows, true},
        {"no paging, 8 KiB",
         rom(8 * kKiB),
         Paging::None,
         0xC000,
         {},
         SizeCheck::Inconclusive,
         8 * kKiB,
         SmsSizeSource::FixedWindows,
         true},
        {"no paging, 32 KiB, open bus above", rom(32 * kKiB), Paging::None, 0x8000, 32 * kKiB,
         SizeCheck::Inconclusive, 32 * kKiB, SmsSizeSource::Header, true},
        {"no paging, open bus above, header too large for it",
         rom(32 * kKiB),
         Paging::None,
         0x8000,
         128 * kKiB,
         SizeCheck::Inconclusive,
         {},
         SmsSizeSource::Unknown,
         true},
        {"no cartridge",
         {},
         Paging::None,
         0xC000,
         32 * kKiB,
         SizeCheck::Inconclusive,
         32 * kKiB,
         SmsSizeSource::Header,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelCartridge cartridge(c.rom, c.paging, c.decoded);
        const SmsPagingReport report = probe_sms_paging(cartridge, c.header_size);
        EXPECT_EQ(report.check, c.check);
        EXPECT_EQ(report.size, c.size);
        EXPECT_EQ(report.source, c.source);
        EXPECT_EQ(report.mapperless, c.mapperless);
    }
}

TEST(SmsPagingProbeTest, ReadFailure) {
    ModelCartridge cartridge(rom(256 * kKiB), Paging::Banks);
    cartridge.fail_ = true;
    const SmsPagingReport report = probe_sms_paging(cartridge, 256 * kKiB);
    EXPECT_EQ(report.check, SizeCheck::ReadFailed);
    EXPECT_FALSE(report.size);
}

}  // namespace
}  // namespace kestrel
