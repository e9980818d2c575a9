// The core on cartridges that carry headers: Info identifies what the catalogue does not
// know by its header and finds its size on the bus; Dump checks the internal checksum and,
// for SMS, the catalogue's image CRC-32.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "cartridge/md_checksum.h"
#include "cartridge/sms_checksum.h"
#include "device/checksums.h"
#include "operations/dump/dump.h"
#include "operations/identify/identify.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/operations/operation_rig.h"
#include "tests/support/cartridge_builder.h"
#include "tests/support/key_window.h"

namespace kestrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr std::uint32_t kKiB = 1024;
const std::string kDevice = "DeviceInformation KESTREL / KST FW";

// An MD image whose header checksum is right.
std::vector<std::uint8_t> md_with_checksum(std::uint32_t size) {
    auto image = md_image(size);
    put_be16(image, 0x18E, md_checksum(image.data(), image.size()));
    return image;
}

// An SMS image with its header at 0x7FF0 saying `code`, whose checksum is right.
std::vector<std::uint8_t> sms_with_checksum(std::uint32_t size, std::uint8_t code) {
    auto image = sms_image(size, 0x7FF0, code);
    const auto sum = sms_checksum(image.data(), image.size(), code, 0x7FF0);
    image[0x7FFA] = static_cast<std::uint8_t>(*sum);
    image[0x7FFB] = static_cast<std::uint8_t>(*sum >> 8);
    return image;
}

// The events after ImageSaved of a dump of `size` bytes of `rom`.
std::vector<std::string> saved_dump_events(Console console, const std::vector<std::uint8_t>& rom,
                                           std::uint32_t size) {
    OperationRig rig(console == Console::MD ? sim::Console::MD : sim::Console::SMS, rom);
    EventLog log;
    DumpRequest request;
    request.console = console;
    request.rom_size = size;
    request.path = rig.path("game.bin");
    EXPECT_EQ(dump_rom(request, log.sink()).outcome, DumpOutcome::Saved);
    const auto saved = std::find_if(log.texts.begin(), log.texts.end(), [](const auto& text) {
        return text.rfind("ImageSaved", 0) == 0;
    });
    EXPECT_NE(saved, log.texts.end());
    // Up to what vouched for the image, the last event.
    return {saved == log.texts.end() ? saved : saved + 1, log.texts.end() - 1};
}

TEST(HeaderIdentify, UnknownCartridgesAreKnownByTheirHeaders) {
    const struct {
        const char* name;
        sim::Console console;
        std::vector<std::uint8_t> rom;
        std::string header_event;
        std::optional<std::uint32_t> rom_size;
    } cases[] = {
        {"MD header confirmed by the mirror", sim::Console::MD, md_with_checksum(512 * kKiB),
         "MdHeaderFound KESTREL TEST CARTRIDGE size 0x80000 from header, bus confirms", 512 * kKiB},
        {"SMS whose size code says less than the chip", sim::Console::SMS,
         sms_with_checksum(256 * kKiB, 0xF),
         "SmsHeaderFound 0x7ff0 size 0x40000 from paging, bus contradicts", 256 * kKiB},
        {"SMS header confirmed by paging", sim::Console::SMS, sms_with_checksum(128 * kKiB, 0xF),
         "SmsHeaderFound 0x7ff0 size 0x20000 from paging, bus confirms", 128 * kKiB},
        {"SMS 32 KiB without paging", sim::Console::SMS, sms_with_checksum(32 * kKiB, 0xC),
         "SmsHeaderFound 0x7ff0 size 0x8000 from windows, bus confirms", 32 * kKiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationRig rig(c.console, c.rom);
        EventLog log;
        const Console console = c.console == sim::Console::MD ? Console::MD : Console::SMS;
        const Identification found = identify_cartridge(console, log.sink());
        EXPECT_THAT(log.texts, ElementsAre(kDevice, c.header_event));
        EXPECT_EQ(found.rom_size, c.rom_size);
        EXPECT_EQ(found.md_header.has_value(), console == Console::MD);
        EXPECT_EQ(found.sms_header.has_value(), console == Console::SMS);
    }
}

TEST(HeaderIdentify, SmsProbeLeavesThePagingRegistersReset) {
    OperationRig rig(sim::Console::SMS, sms_with_checksum(256 * kKiB, 0xF));
    EventLog log;
    identify_cartridge(Console::SMS, log.sink());
    const auto commands = rig.dumper().commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), (sim::SimCommand{0x0613, 2 * 0xFFFF, 0}));
}

// A dirty contact garbles the header differently on each read: the header is reported as
// unsettled, and nothing sizes the dump from it or names it.
TEST(HeaderIdentify, AHeaderThatReadsDifferentlyAgainIsNotTaken) {
    OperationRig rig(sim::Console::MD, md_with_checksum(512 * kKiB));
    sim::SimFaults faults;
    faults.unstable_reads = 300;  // read r flips a byte at 300 - r within the header
    rig.dumper().set_faults(faults);
    EventLog log;
    const Identification found = identify_cartridge(Console::MD, log.sink());
    ASSERT_THAT(log.texts,
                ElementsAre(kDevice, ::testing::EndsWith(" unsettled"), "CartridgeUnknown"));
    ASSERT_TRUE(found.md_header);
    EXPECT_TRUE(found.md_header->unsettled);
    EXPECT_FALSE(found.rom_size);
}

// A header that reads the same twice but whose serial holds what no serial holds (a digit
// with a flipped bit) is not taken either.
TEST(HeaderIdentify, AHeaderWithAGarbledSerialIsNotTaken) {
    std::vector<std::uint8_t> image = md_with_checksum(512 * kKiB);
    const std::string serial = "GM 000540;5-01";
    std::copy(serial.begin(), serial.end(), image.begin() + 0x180);
    OperationRig rig(sim::Console::MD, image);
    EventLog log;
    const Identification found = identify_cartridge(Console::MD, log.sink());
    ASSERT_THAT(log.texts,
                ElementsAre(kDevice, ::testing::EndsWith(" garbled serial"), "CartridgeUnknown"));
    EXPECT_FALSE(found.md_header->unsettled);
    EXPECT_FALSE(found.rom_size);
}

// A header of 5 MiB: Info sizes the dump at the 4 MiB the dumper reaches, and the dump says
// its image is incomplete, in the history too, and vouches for it by no checksum.
TEST(HeaderIdentify, AHeaderPast4MiBIsDumpedToTheReachableAndNeverWhole) {
    OperationRig rig(sim::Console::MD, md_with_checksum(5 * 1024 * kKiB));
    EventLog log;
    const Identification found = identify_cartridge(Console::MD, log.sink());
    ASSERT_TRUE(found.md_header);
    EXPECT_EQ(found.md_header->unreachable, MdUnreachable::RomPast4MiB);
    EXPECT_EQ(found.rom_size, 4 * 1024 * kKiB);

    DumpRequest request;
    request.console = Console::MD;
    request.rom_size = *found.rom_size;
    request.path = rig.path("ssf.md");
    EventLog dumped;
    const DumpResult result = dump_rom(request, dumped.sink());
    EXPECT_THAT(dumped.texts, ::testing::Contains("RomPast4MiB 0x400000 of 0x500000"));
    ASSERT_TRUE(result.record);
    EXPECT_TRUE(result.record->incomplete);
    EXPECT_FALSE(witness_verifies(result.record->vouched_by.value_or(DumpWitness::Nothing)));
}

TEST(HeaderIdentify, BlankCartridgeIsUnknown) {
    OperationRig rig(sim::Console::MD, std::vector<std::uint8_t>(128 * kKiB, 0xFF));
    EventLog log;
    const Identification found = identify_cartridge(Console::MD, log.sink());
    EXPECT_THAT(log.texts, ElementsAre(kDevice, "CartridgeUnknown"));
    EXPECT_FALSE(found.rom_size);
}

TEST(DumpChecks, InternalChecksumAfterTheSave) {
    auto md = md_with_checksum(256 * kKiB);
    const std::uint16_t md_sum = md_checksum(md.data(), md.size());
    auto md_changed = md;
    md_changed[0x1234] ^= 0x01;  // a low byte of a word: the sum grows or shrinks by one
    const std::uint16_t changed_sum = md_checksum(md_changed.data(), md_changed.size());
    auto sms = sms_with_checksum(128 * kKiB, 0xF);
    const std::uint16_t sms_sum = *sms_checksum(sms.data(), sms.size(), 0xF, 0x7FF0);

    char text[64];
    std::snprintf(text, sizeof text, "Checksum matches 0x%x 0x%x", md_sum, md_sum);
    EXPECT_THAT(saved_dump_events(Console::MD, md, 256 * kKiB), ElementsAre(text));
    std::snprintf(text, sizeof text, "Checksum differs 0x%x 0x%x", md_sum, changed_sum);
    EXPECT_THAT(saved_dump_events(Console::MD, md_changed, 256 * kKiB), ElementsAre(text));
    std::snprintf(text, sizeof text, "Checksum matches 0x%x 0x%x", sms_sum, sms_sum);
    EXPECT_THAT(saved_dump_events(Console::SMS, sms, 128 * kKiB), ElementsAre(text));
}

TEST(DumpChecks, SmsImageAgainstTheCatalogueImageCrc) {
    // Entry 0: 256 KiB, key 0x31fe5dbb, image CRC-32 0xf0f35c22.
    auto rom = sms_cartridge(256 * kKiB, 0x31fe5dbb);
    EXPECT_THAT(saved_dump_events(Console::SMS, rom, 256 * kKiB),
                ElementsAre("Checksum no header", "CatalogImage 0 differs"));
    forge_crc32(rom.data(), rom.size(), 0xf0f35c22);
    EXPECT_THAT(saved_dump_events(Console::SMS, rom, 256 * kKiB),
                ElementsAre("Checksum no header", "CatalogImage 0 matches"));
}

}  // namespace
}  // namespace kestrel::test
