// Identifying a cartridge in the core: the events for hits, misses and no device, the size a
// dump would read, and the paging reset an SMS identify sends.

#include "operations/identify/identify.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/operations/operation_rig.h"
#include "tests/support/cartridge_builder.h"

namespace kestrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Logged first whenever a dumper answers; without one, DeviceNotFound takes its place.
const std::string kDevice = "DeviceInformation KESTREL / KST FW";

TEST(Identify, NoDumperReportsOnlyThat) {
    for (Console console : {Console::MD, Console::SMS}) {
        // A rig built without a console and ROM has no dumper to find.
        OperationRig rig;
        EventLog log;
        const Identification found = identify_cartridge(console, log.sink());
        // The search ends at the missing device: no CartridgeUnknown may follow, since nothing was
        // read.
        EXPECT_THAT(log.texts, ElementsAre("DeviceNotFound"));
        EXPECT_FALSE(found.device_found);
        EXPECT_FALSE(found.rom_size);
    }
}

// On a hit the size comes from the catalogue entry and not from the chip. The small SMS cartridge
// shows it: its image has 32 KiB, yet 442368 bytes (432 KiB) are expected, the size listed for
// entry 1.
TEST(Identify, CatalogueHitsAndMisses) {
    const struct {
        const char* name;
        Console console;
        std::vector<std::uint8_t> rom;
        std::vector<std::string> events;
        // Empty for a miss: these images carry no header that could give a size instead.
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
        // The core and the simulator each have their own Console type, so the value is translated
        // by hand.
        OperationRig rig(c.console == Console::MD ? sim::Console::MD : sim::Console::SMS, c.rom);
        EventLog log;
        const Identification found = identify_cartridge(c.console, log.sink());
        EXPECT_THAT(log.texts, ElementsAreArray(c.events));
        // True for unknown cartridges as well, which keeps a miss apart from a missing dumper.
        EXPECT_TRUE(found.device_found);
        EXPECT_EQ(found.rom_size, c.rom_size);
    }
}

// An SMS cartridge read with MD chosen: its "TMR SEGA" in the odd bytes of the MD view, at
// any of the header's places, says so; without one it is only unknown.
TEST(Identify, AnSmsCartridgeReadAsMdIsToldApart) {
    const struct {
        const char* name;
        std::size_t size;
        // Each place is the last 16 bytes of a bank or image: 0x1FF0 + 16 is 0x2000, the whole 8
        // KiB of the smallest one. Empty means that no signature is written.
        std::optional<std::size_t> header;
        const char* event;
    } cases[] = {
        {"header at 0x7FF0", 256 * 1024, 0x7FF0, "CartridgeUnknown, looks like SMS"},
        {"header at 0x3FF0", 32 * 1024, 0x3FF0, "CartridgeUnknown, looks like SMS"},
        {"header at 0x1FF0", 8 * 1024, 0x1FF0, "CartridgeUnknown, looks like SMS"},
        {"no header", 256 * 1024, std::nullopt, "CartridgeUnknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The key is the one the table above uses for cartridges the catalogue does not know, so
        // no hit hides the hint.
        std::vector<std::uint8_t> rom = sms_cartridge(c.size, 0x12345678);
        if (c.header) {
            const std::string signature = "TMR SEGA";
            std::copy(signature.begin(), signature.end(), rom.begin() + std::ptrdiff_t(*c.header));
        }
        OperationRig rig(sim::Console::SMS, rom);
        EventLog log;
        // Asks for MD on purpose while the rig holds an SMS cartridge.
        const Identification found = identify_cartridge(Console::MD, log.sink());
        EXPECT_THAT(log.texts, ElementsAre(kDevice, c.event));
        EXPECT_EQ(found.looks_like.has_value(), c.header.has_value());
        // Even a recognised SMS cartridge gets no size, because it was read through the wrong
        // console's view.
        EXPECT_FALSE(found.rom_size);
    }
}

// A catalogue hit ends the identification after the reset, so these four writes are the whole
// list. A cartridge that is not in the catalogue gets further writes to 0xFFFF while its header is
// looked for.
TEST(Identify, SmsResetsThePagingRegistersBeforeReadingTheKey) {
    OperationRig rig(sim::Console::SMS, sms_cartridge(256 * 1024, 0x31fe5dbb));
    EventLog log;
    identify_cartridge(Console::SMS, log.sink());
    // Commands carry twice the cartridge address: register 0xFFFD is sent as 0x1FFFA. The value
    // written is 0 each time, and 0xFFFF is expected twice.
    const sim::SimCommand reset[] = {{0x0613, 2 * 0xFFFD, 0},
                                     {0x0613, 2 * 0xFFFE, 0},
                                     {0x0613, 2 * 0xFFFF, 0},
                                     {0x0613, 2 * 0xFFFF, 0}};
    EXPECT_THAT(rig.dumper().commands(), ElementsAreArray(reset));
}

// Only the absence of commands is checked, so that no register write reaches an MD cartridge; the
// log serves merely as the sink the call needs.
TEST(Identify, MdSendsNoCommand) {
    OperationRig rig(sim::Console::MD, md_cartridge(128 * 1024, 0xac8c113e));
    EventLog log;
    identify_cartridge(Console::MD, log.sink());
    EXPECT_THAT(rig.dumper().commands(), IsEmpty());
}

}  // namespace
}  // namespace kestrel::test
