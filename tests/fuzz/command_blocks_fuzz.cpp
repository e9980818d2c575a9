// Fuzz target: bytes written to the simulator's "CMD.CMD", in pieces of any length, through
// the command stream into the simulated dumper. Properties: the dumper carries out exactly
// the whole blocks that have the lead byte and a correct CRC-16 (checked with the device
// link's own CRC, not the simulator's), in order, and counts every other block as bad; and
// whatever paging the commands did, the SMS view shows whole banks of the ROM.
//
// Input: console and ROM size, which blocks to give a correct lead byte and CRC-16 (random
// bytes almost never have one), the length of each write, then the bytes written.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "device/checksums.h"
#include "sim/command_stream.h"
#include "sim/sim_dumper.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using kestrel::sim::CommandLog;
using kestrel::sim::CommandStream;
using kestrel::sim::SimCommand;
using kestrel::sim::SimDumper;

constexpr std::size_t kBlock = 512;
constexpr std::size_t kBank = 0x4000;
constexpr std::size_t kHeader = 4;

std::uint32_t little_endian(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

bool block_is_good(const std::uint8_t* block) {
    const unsigned stored = block[510] << 8 | block[511];
    return block[0] == 0x5A && kestrel::crc16_xmodem(block, 510) == stored;
}

// Even bytes name their bank, odd bytes their low address byte: a view shows which bank.
// Made once per size, since each run copies one into its dumper.
const std::vector<std::uint8_t>& tagged_rom(std::size_t size) {
    static std::map<std::size_t, std::vector<std::uint8_t>> roms;
    std::vector<std::uint8_t>& rom = roms[size];
    if (rom.empty()) {
        rom.resize(size);
        for (std::size_t i = 0; i < size; ++i) {
            rom[i] = static_cast<std::uint8_t>((i & 1) ? i : i / kBank);
        }
    }
    return rom;
}

std::uint8_t cartridge_byte(SimDumper& dumper, std::uint32_t address) {
    std::uint8_t pair[2];
    KESTREL_FUZZ_CHECK(dumper.read_file(SimDumper::kRomFile, 2u * address, pair, 2) == 2);
    KESTREL_FUZZ_CHECK(pair[0] == 0xFF);
    return pair[1];
}

// Each 16 KiB window of a paged SMS cartridge shows one whole bank of the ROM, and the
// first 1 KiB always bank 0.
void check_sms_view(SimDumper& dumper, std::size_t banks) {
    for (std::uint32_t window = 0; window < 3; ++window) {
        const std::uint32_t start = window * kBank;
        const std::uint8_t bank = cartridge_byte(dumper, window == 0 ? 0x400 : start);
        KESTREL_FUZZ_CHECK(bank < banks);
        for (std::uint32_t address = start; address < start + kBank; address += 0x1FF) {
            const std::uint8_t expected_bank = address < 0x400 ? 0 : bank;
            const std::uint8_t byte = cartridge_byte(dumper, address);
            KESTREL_FUZZ_CHECK(byte == ((address & 1) ? address & 0xFF : expected_bank));
        }
    }
    KESTREL_FUZZ_CHECK(cartridge_byte(dumper, 0xC000) == 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) {
        return 0;
    }
    const bool sms = data[0] & 1;
    static constexpr std::array<std::size_t, 4> kRomSizes{0x2000, 0xC000, 0x20000, 0x80000};
    const std::size_t rom_size = kRomSizes[(data[0] >> 1) & 3];
    const std::uint8_t good_mask = data[1];
    const std::size_t piece = 1 + little_endian(data + 2, 2) % 2048;
    std::vector<std::uint8_t> stream(data + kHeader, data + size);

    std::vector<SimCommand> expected;
    std::size_t expected_bad = stream.size() % kBlock != 0 ? 1 : 0;
    for (std::size_t start = 0; start + kBlock <= stream.size(); start += kBlock) {
        std::uint8_t* block = stream.data() + start;
        if (good_mask >> (start / kBlock % 8) & 1) {
            block[0] = 0x5A;
            const std::uint16_t crc = kestrel::crc16_xmodem(block, 510);
            block[510] = static_cast<std::uint8_t>(crc >> 8);
            block[511] = static_cast<std::uint8_t>(crc);
        }
        if (block_is_good(block)) {
            expected.push_back({static_cast<std::uint16_t>(little_endian(block + 1, 2)),
                                little_endian(block + 3, 4),
                                static_cast<std::uint16_t>(little_endian(block + 9, 2))});
        } else {
            ++expected_bad;
        }
    }

    const auto console = sms ? kestrel::sim::Console::SMS : kestrel::sim::Console::MD;
    SimDumper dumper(console, tagged_rom(rom_size), "FUZZ", {});
    CommandLog log(nullptr);
    CommandStream commands(dumper, log);
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        const std::size_t length = std::min(piece, stream.size() - at);
        KESTREL_FUZZ_CHECK(commands.write(stream.data() + at, length));
    }
    KESTREL_FUZZ_CHECK(commands.close());

    KESTREL_FUZZ_CHECK(dumper.commands() == expected);
    KESTREL_FUZZ_CHECK(dumper.bad_blocks() == expected_bad);
    if (sms && rom_size > 3 * kBank) {
        check_sms_view(dumper, rom_size / kBank);
    }
    return 0;
}
