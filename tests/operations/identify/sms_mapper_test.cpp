// Master System cartridges with the Codemasters and Korean mappers: Info finds the mapper
// (and a Codemasters header's size) without writing where cartridge RAM could be, a Sega
// cartridge costs no command more, and a dump through the mapper found saves the exact image.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "operations/dump/dump.h"
#include "operations/identify/identify.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/operations/operation_rig.h"
#include "tests/support/cartridge_builder.h"

namespace kestrel::test {
namespace {

using ::testing::ElementsAre;

constexpr std::uint32_t kKiB = 1024;
const std::string kDevice = "DeviceInformation KESTREL / KST FW";

// A 256 KiB cartridge whose banks all differ, unknown to the catalogue; with a valid
// Codemasters header at 0x7FE0 when `codemasters_banks` is not 0 (a broken pair when
// `broken`).
std::vector<std::uint8_t> sms_rom(std::uint8_t codemasters_banks = 0, bool broken = false) {
    std::vector<std::uint8_t> rom = sms_cartridge(256 * kKiB, 0x12345678, 7);
    if (codemasters_banks != 0)
        put_codemasters_header(rom, codemasters_banks, broken);
    return rom;
}

TEST(SmsMapper, InfoFindsTheMapperAndTheCodemastersHeadersSize) {
    const struct {
        const char* name;
        sim::SimMapper mapper;
        std::vector<std::uint8_t> rom;
        std::vector<std::string> events;
        SmsMapper found;
        std::optional<std::uint32_t> rom_size;
    } cases[] = {
        {"Codemasters with its header",
         sim::SimMapper::Codemasters,
         sms_rom(16),
         {kDevice,
          "SmsMapperFound Codemasters size 0x40000 from codemasters header, bus inconclusive"},
         SmsMapper::Codemasters,
         256 * kKiB},
        {"Codemasters whose header's pair is broken: the probe alone names it",
         sim::SimMapper::Codemasters,
         sms_rom(16, true),
         {kDevice, "SmsMapperFound Codemasters", "CartridgeUnknown"},
         SmsMapper::Codemasters,
         std::nullopt},
        {"Korean",
         sim::SimMapper::Korean,
         sms_rom(),
         {kDevice, "SmsMapperFound Korean", "CartridgeUnknown"},
         SmsMapper::Korean,
         std::nullopt},
        {"MSX",
         sim::SimMapper::Msx,
         sms_rom(),
         {kDevice, "SmsMapperFound MSX (8 KiB pages)", "CartridgeUnknown"},
         SmsMapper::Msx,
         std::nullopt},
        // The TMR SEGA header at 0x7FF0 read where each mapper shows it, its size checked by
        // paging through the mapper.
        {"Korean with a TMR SEGA header",
         sim::SimMapper::Korean,
         sms_image(256 * kKiB, 0x7FF0, 0x0),
         {kDevice, "SmsMapperFound Korean",
          "SmsHeaderFound 0x7ff0 size 0x40000 from paging, bus confirms"},
         SmsMapper::Korean,
         256 * kKiB},
        {"MSX with a TMR SEGA header",
         sim::SimMapper::Msx,
         sms_image(256 * kKiB, 0x7FF0, 0x0),
         {kDevice, "SmsMapperFound MSX (8 KiB pages)",
          "SmsHeaderFound 0x7ff0 size 0x40000 from paging, bus confirms"},
         SmsMapper::Msx,
         256 * kKiB},
        // Bank 0's bytes at 0x3FE0 show at 0x7FE0 once the Sega registers are reset: a
        // header there is no Codemasters header without the probe, which never runs.
        {"Sega with a Codemasters header's bytes in bank 0",
         sim::SimMapper::Sega,
         [] {
             std::vector<std::uint8_t> rom = sms_rom(16);
             std::copy(rom.begin() + 0x7FE0, rom.begin() + 0x7FF0, rom.begin() + 0x3FE0);
             return rom;
         }(),
         {kDevice, "CartridgeUnknown"},
         SmsMapper::Sega,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationRig rig(sim::Console::SMS, c.rom);
        rig.dumper().set_mapper(c.mapper);
        EventLog log;
        const Identification found = identify_cartridge(Console::SMS, log.sink());
        EXPECT_THAT(log.texts, ::testing::ElementsAreArray(c.events));
        EXPECT_EQ(found.sms_mapper, c.found);
        EXPECT_EQ(found.rom_size, c.rom_size);
        // Nothing written where cartridge RAM could be mapped: not 0xFFFC (Sega), not 0x4000
        // (the Codemasters RAM bit); every register the probe wrote is left on bank 0.
        std::map<std::uint32_t, std::uint16_t> last;
        for (const sim::SimCommand& command : rig.dumper().commands()) {
            EXPECT_NE(command.address / 2, 0xFFFCu);
            EXPECT_NE(command.address / 2, 0x4000u);
            last[command.address / 2] = command.value;
        }
        for (const std::uint32_t probed : {0x0000u, 0x0001u, 0x0002u, 0x0003u, 0x8000u, 0xA000u}) {
            if (last.count(probed) != 0) {
                EXPECT_EQ(last[probed], 0) << probed;
            }
        }
    }
}

// A Sega cartridge is found by its windows alone: the reset and the look for a header
// (bank 1 at 0x4000, then bank 0 again), no command more.
TEST(SmsMapper, ASegaCartridgeIsFoundWithoutACommand) {
    OperationRig rig(sim::Console::SMS, sms_rom());
    EventLog log;
    identify_cartridge(Console::SMS, log.sink());
    const auto write = [](std::uint32_t address, std::uint16_t value) {
        return sim::SimCommand{0x0613, 2 * address, value};
    };
    EXPECT_THAT(rig.dumper().commands(),
                ElementsAre(write(0xFFFD, 0), write(0xFFFE, 0), write(0xFFFF, 0), write(0xFFFF, 0),
                            write(0xFFFF, 1), write(0xFFFF, 0)));
}

// Through the mapper Info found, or found by the dump itself: the exact image, read twice.
TEST(SmsMapper, ADumpThroughTheMapperSavesTheExactImage) {
    const struct {
        sim::SimMapper mapper;
        const char* found;
    } mappers[] = {{sim::SimMapper::Codemasters, "SmsMapperFound Codemasters"},
                   {sim::SimMapper::Korean, "SmsMapperFound Korean"},
                   {sim::SimMapper::Msx, "SmsMapperFound MSX (8 KiB pages)"}};
    for (const auto& [mapper, found_event] : mappers) {
        for (const bool given : {true, false}) {
            SCOPED_TRACE(std::string(found_event) +
                         (given ? ", as Info found it" : ", found by the dump"));
            const std::vector<std::uint8_t> rom = sms_rom();
            OperationRig rig(sim::Console::SMS, rom);
            rig.dumper().set_mapper(mapper);
            std::optional<SmsMapper> learned;
            if (given) {
                EventLog info;
                learned = identify_cartridge(Console::SMS, info.sink()).sms_mapper;
            }
            DumpRequest request;
            request.console = Console::SMS;
            request.rom_size = static_cast<std::uint32_t>(rom.size());
            request.path = rig.path("game.sms");
            request.second_read = SecondRead::Always;
            request.sms_mapper = learned;
            EventLog log;
            const DumpResult result = dump_rom(request, log.sink());
            EXPECT_EQ(result.outcome, DumpOutcome::Saved);
            EXPECT_EQ(file_bytes(request.path), rom);
            EXPECT_EQ(std::count(log.texts.begin(), log.texts.end(), found_event), given ? 0 : 1);
        }
    }
}

}  // namespace
}  // namespace kestrel::test
