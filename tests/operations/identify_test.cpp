// Identifying a cartridge in the core: the events for hits, misses and no device, the size a
// dump would read, and the paging reset an SMS identify sends.

#include "operations/identify.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "operation_rig.h"
#include "tests/support/cartridge_builder.h"

namespace kestrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const std::string kDevice = "DeviceInformation KESTREL / KST FW";

TEST(Identify, NoDumperReportsOnlyThat) {
    for (Console console : {Console::MD, Console::SMS}) {
        OperationRig rig;
        EventLog log;
        const Identification found = identify_cartridge(console, log.sink());
        EXPECT_THAT(log.texts, ElementsAre("DeviceNotFound"));
        EXPECT_FALSE(found.device_found);
        EXPECT_FALSE(found.rom_size);
    }
}

TEST(Identify, CatalogueHitsAndMisses) {
    const struct {
        const char* name;
        Console console;
        std::vector<std::uint8_t> rom;
        std::vector<std::string> events;
        std::optional<std::uint32_t> rom_size;
    } cases[] = {
        {"MD first entry",
         Console::MD,
         md_cartridge(512 * 1024, 0xac8c113e),
         {kDevice, "MdCatalogHit 0"},
         524288},
        {"MD last entry",
         Console::MD,
         md_cartridge(128 * 1024, 0xf0b1a030),
         {kDevice, "MdCatalogHit 6"},
         131072},
        {"MD unknown",
         Console::MD,
         md_cartridge(128 * 1024, 0x12345678),
         {kDevice, "CartridgeUnknown"},
         std::nullopt},
        {"SMS first entry",
         Console::SMS,
         sms_cartridge(256 * 1024, 0x31fe5dbb),
         {kDevice, "SmsCatalogHit 0"},
         262144},
        {"SMS small cartridge",
         Console::SMS,
         sms_cartridge(32 * 1024, 0xff478834),
         {kDevice, "SmsCatalogHit 1"},
         442368},
        {"SMS unknown",
         Console::SMS,
         sms_cartridge(64 * 1024, 0x12345678),
         {kDevice, "CartridgeUnknown"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationRig rig(c.console == Console::MD ? sim::Console::MD : sim::Console::SMS, c.rom);
        EventLog log;
        const Identification found = identify_cartridge(c.console, log.sink());
        EXPECT_THAT(log.texts, ElementsAreArray(c.events));
        EXPECT_TRUE(found.device_found);
        EXPECT_EQ(found.rom_size, c.rom_size);
    }
}

TEST(Identify, SmsResetsThePagingRegistersBeforeReadingTheKey) {
    OperationRig rig(sim::Console::SMS, sms_cartridge(256 * 1024, 0x31fe5dbb));
    EventLog log;
    identify_cartridge(Console::SMS, log.sink());
    const sim::SimCommand reset[] = {{0x0613, 2 * 0xFFFD, 0},
                                     {0x0613, 2 * 0xFFFE, 0},
                                     {0x0613, 2 * 0xFFFF, 0},
                                     {0x0613, 2 * 0xFFFF, 0}};
    EXPECT_THAT(rig.dumper().commands(), ElementsAreArray(reset));
}

TEST(Identify, MdSendsNoCommand) {
    OperationRig rig(sim::Console::MD, md_cartridge(128 * 1024, 0xac8c113e));
    EventLog log;
    identify_cartridge(Console::MD, log.sink());
    EXPECT_THAT(rig.dumper().commands(), IsEmpty());
}

}  // namespace
}  // namespace kestrel::test
