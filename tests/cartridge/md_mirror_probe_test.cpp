// The MD mirror probe on small bus models: ROMs that repeat, ROMs that do not, two-chip
// cartridges, padding, open bus and save memory above the ROM.

#include "cartridge/md_mirror_probe.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/cartridge/header_fixtures.h"

namespace kestrel {
namespace {

constexpr std::uint32_t kKiB = 1u << 10;
constexpr std::uint32_t kMiB = 1u << 20;

// What drives the data bus at an address: a byte, or nothing.
using Drive = std::function<std::optional<std::uint8_t>(std::uint32_t)>;

enum class OpenBus { AllFF, LastValue };

class ModelBus : public BusReader {
  public:
    ModelBus(Drive drive, OpenBus open_bus) : drive_(std::move(drive)), open_bus_(open_bus) {}

    bool read(std::uint32_t address, std::uint8_t* out, std::size_t length) override {
        for (std::size_t i = 0; i < length; ++i) {
            const auto at = static_cast<std::uint32_t>(address + i);
            const auto driven = drive_(at);
            std::uint8_t& last = last_[at % 2];
            if (driven) {
                last = *driven;
            }
            out[i] = driven ? *driven : open_bus_ == OpenBus::AllFF ? 0xFF : last;
        }
        return true;
    }

  private:
    Drive drive_;
    OpenBus open_bus_;
    std::uint8_t last_[2] = {0, 0};  // the data bus is 16 bits: each byte lane floats alone
};

// A cartridge whose ROM decodes address lines up to `decoded` (the rest shows open bus).
// A ROM that is not a power of two is two chips, the smaller repeated above the larger.
Drive cartridge(std::vector<std::uint8_t> rom, std::uint32_t decoded = 16 * kMiB) {
    const auto size = static_cast<std::uint32_t>(rom.size());
    std::uint32_t lower = 1;
    while (lower * 2 <= size) {
        lower *= 2;
    }
    return [rom = std::move(rom), size, lower, decoded](std::uint32_t a) {
        if (a >= decoded) {
            return std::optional<std::uint8_t>{};
        }
        if (lower == size) {
            return std::optional<std::uint8_t>{rom[a % size]};
        }
        const std::uint32_t in_pair = a % (2 * lower);
        const std::uint32_t at =
            in_pair < lower ? in_pair : lower + (in_pair - lower) % (size - lower);
        return std::optional<std::uint8_t>{rom[at]};
    };
}

// Save memory answering in [first, last] on one lane (odd or even) or both, over `under`.
Drive with_save(Drive under, std::uint32_t first, std::uint32_t last, std::optional<int> lane) {
    const std::vector<std::uint8_t> contents = test::patterned_bytes(last - first + 1, 99);
    return [=](std::uint32_t a) -> std::optional<std::uint8_t> {
        if (a < first || a > last) {
            return under(a);
        }
        if (lane && static_cast<int>(a % 2) != *lane) {
            return std::nullopt;
        }
        return contents[a - first];
    };
}

std::vector<std::uint8_t> rom(std::uint32_t size, std::uint32_t seed = 1) {
    return test::patterned_bytes(size, seed);
}

// A ROM whose bytes from `used` on are 0xFF, as a game smaller than its chip.
std::vector<std::uint8_t> padded_rom(std::uint32_t size, std::uint32_t used) {
    std::vector<std::uint8_t> bytes = rom(size);
    std::fill(bytes.begin() + used, bytes.end(), 0xFF);
    return bytes;
}

// Four chip-sized parts, each its own bytes, as four different 1 MiB chips would be.
std::vector<std::uint8_t> distinct_parts(std::uint32_t size) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t part = 0; part < 4; ++part) {
        const std::vector<std::uint8_t> piece = rom(size / 4, 10 + part);
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    return bytes;
}

TEST(MdMirrorProbeTest, Layouts) {
    struct Case {
        const char* what;
        Drive bus;
        OpenBus open_bus;
        std::optional<std::uint32_t> header_size;
        std::optional<AddressRange> save_window;
        SizeCheck check;
        std::optional<std::uint32_t> bus_size;
    } cases[] = {
        {"1 MiB repeating",
         cartridge(rom(kMiB)),
         OpenBus::AllFF,
         kMiB,
         {},
         SizeCheck::Confirms,
         kMiB},
        {"32 KiB repeating",
         cartridge(rom(32 * kKiB)),
         OpenBus::AllFF,
         32 * kKiB,
         {},
         SizeCheck::Confirms,
         32 * kKiB},
        {"4 MiB, only the console's 4 MiB decoded",
         cartridge(rom(4 * kMiB), 4 * kMiB),
         OpenBus::AllFF,
         4 * kMiB,
         {},
         SizeCheck::Inconclusive,
         {}},
        {"header too large",
         cartridge(rom(kMiB)),
         OpenBus::AllFF,
         2 * kMiB,
         {},
         SizeCheck::Contradicts,
         kMiB},
        {"header too small",
         cartridge(rom(2 * kMiB)),
         OpenBus::AllFF,
         kMiB,
         {},
         SizeCheck::Contradicts,
         2 * kMiB},
        {"no header",
         cartridge(rom(512 * kKiB)),
         OpenBus::AllFF,
         {},
         {},
         SizeCheck::Inconclusive,
         512 * kKiB},
        {"upper half padded with 0xFF",
         cartridge(padded_rom(2 * kMiB, kMiB)),
         OpenBus::AllFF,
         2 * kMiB,
         {},
         SizeCheck::Confirms,
         2 * kMiB},
        {"mostly padding",
         cartridge(padded_rom(kMiB, 0x1000)),
         OpenBus::AllFF,
         kMiB,
         {},
         SizeCheck::Confirms,
         kMiB},
        {"open bus 0xFF above an unrepeated ROM",
         cartridge(rom(512 * kKiB), 512 * kKiB),
         OpenBus::AllFF,
         512 * kKiB,
         {},
         SizeCheck::Inconclusive,
         {}},
        {"open bus keeping its last value",
         cartridge(rom(512 * kKiB), 512 * kKiB),
         OpenBus::LastValue,
         512 * kKiB,
         {},
         SizeCheck::Inconclusive,
         {}},
        {"padding then open bus",
         cartridge(padded_rom(2 * kMiB, kMiB), 2 * kMiB),
         OpenBus::AllFF,
         kMiB,
         {},
         SizeCheck::Inconclusive,
         {}},
        {"no cartridge",
         [](std::uint32_t) { return std::optional<std::uint8_t>{}; },
         OpenBus::AllFF,
         2 * kMiB,
         {},
         SizeCheck::Inconclusive,
         {}},
        {"3 MiB as A B C C",
         cartridge(rom(3 * kMiB)),
         OpenBus::AllFF,
         3 * kMiB,
         {},
         SizeCheck::Confirms,
         4 * kMiB},
        {"3 MiB as A B C C, open bus from 4 MiB",
         cartridge(rom(3 * kMiB), 4 * kMiB),
         OpenBus::AllFF,
         3 * kMiB,
         {},
         SizeCheck::Confirms,
         {}},
        {"1.5 MiB as A B B",
         cartridge(rom(1536 * kKiB)),
         OpenBus::AllFF,
         1536 * kKiB,
         {},
         SizeCheck::Confirms,
         2 * kMiB},
        {"2.5 MiB",
         cartridge(rom(2560 * kKiB)),
         OpenBus::AllFF,
         2560 * kKiB,
         {},
         SizeCheck::Confirms,
         4 * kMiB},
        {"header 3 MiB, four different chips",
         cartridge(distinct_parts(4 * kMiB)),
         OpenBus::AllFF,
         3 * kMiB,
         {},
         SizeCheck::Contradicts,
         4 * kMiB},
        {"header 3 MiB on a 2 MiB ROM",
         cartridge(rom(2 * kMiB)),
         OpenBus::AllFF,
         3 * kMiB,
         {},
         SizeCheck::Contradicts,
         2 * kMiB},
        {"odd-byte save memory at 2 MiB, not in the header",
         with_save(cartridge(rom(2 * kMiB)), 0x200000, 0x20FFFF, 1),
         OpenBus::AllFF,
         2 * kMiB,
         {},
         SizeCheck::Confirms,
         2 * kMiB},
        {"odd-byte save memory, open bus keeping its last value",
         with_save(cartridge(rom(2 * kMiB)), 0x200000, 0x20FFFF, 1),
         OpenBus::LastValue,
         2 * kMiB,
         {},
         SizeCheck::Confirms,
         2 * kMiB},
        {"even-byte save memory at 1 MiB",
         with_save(cartridge(rom(kMiB)), 0x100000, 0x10FFFF, 0),
         OpenBus::AllFF,
         kMiB,
         {},
         SizeCheck::Confirms,
         kMiB},
        {"word-wide save memory at 2 MiB, window from the header",
         with_save(cartridge(rom(2 * kMiB)), 0x200000, 0x20FFFF, {}), OpenBus::AllFF, 2 * kMiB,
         AddressRange{0x200000, 0x20FFFF}, SizeCheck::Confirms, 2 * kMiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelBus bus(c.bus, c.open_bus);
        const MdMirrorReport report = probe_md_mirror(bus, c.header_size, c.save_window);
        EXPECT_EQ(report.check, c.check);
        EXPECT_EQ(report.bus_size, c.bus_size);
    }
}

class FailingBus : public BusReader {
  public:
    bool read(std::uint32_t, std::uint8_t*, std::size_t) override { return false; }
};

TEST(MdMirrorProbeTest, ReadFailure) {
    FailingBus bus;
    const MdMirrorReport report = probe_md_mirror(bus, kMiB);
    EXPECT_EQ(report.check, SizeCheck::ReadFailed);
    EXPECT_FALSE(report.bus_size);
}

}  // namespace
}  // namespace kestrel
