// Info on cartridges the catalogue does not know, with DATs loaded: the header's serial
// names the game, the DATs' size becomes the size to dump unless the bus contradicts it,
// and a placeholder serial or a DAT without serials changes nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "catalog/dat_library.h"
#include "operations/identify/dat_serial_identify.h"
#include "operations/identify/identify.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/operations/operation_rig.h"
#include "tests/support/no_intro_md_serials.h"
#include "tests/support/no_intro_md_shared_serials.h"

namespace kestrel::test {
namespace {

using ::testing::ElementsAre;

constexpr std::uint32_t kKiB = 1024;
// A compared log must hold this event first. ElementsAre takes the whole list in order, so an
// extra event fails a test as surely as a missing one.
const std::string kDevice = "DeviceInformation KESTREL / KST FW";

// An MD image of `chip` bytes whose header states `stated` bytes, `serial` and `region`.
std::vector<std::uint8_t> md_serial_image(std::uint32_t chip, std::uint32_t stated,
                                          const char* serial, const char* region) {
    // `chip` sets the length of the image and so what the bus shows, while `stated` goes only into
    // the header. Giving them different values makes a header that is wrong about its chip.
    auto image = md_image(chip);
    put_text(image, 0x180, serial, 14);
    // The header holds the ROM's last address, not its size: 512 KiB is written as 0x7FFFF.
    // `stated` must not be 0, or the subtraction wraps to 0xFFFFFFFF.
    put_be32(image, 0x1A4, stated - 1);
    put_text(image, 0x1F0, region, 16);
    return image;
}

// The DATs loaded from `text`, written to a file of the rig's folder named `name`.
DatLibrary library_of(const OperationRig& rig, const std::string& name, const char* text) {
    const std::string path = rig.path(name);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before load() opens it.
    std::ofstream(path, std::ios::binary) << text;
    DatLibrary library;
    library.load({}, {std::filesystem::u8path(path)});
    // A DAT that failed to load would otherwise show only as missing DatSerial events. EXPECT is
    // used because ASSERT cannot return from a function that gives back a value.
    EXPECT_TRUE(library.errors().empty());
    return library;
}

TEST(DatSerialIdentify, TheDatsNameTheGameAndTheSize) {
    // The rows set the chip, the header and the DAT against each other. In the second the chip has
    // 512 KiB and the header says 256 KiB; the bus confirms the DAT's 0x80000, so that replaces
    // the header's 0x40000. In the third the chip has 1 MiB, the bus contradicts the same DAT
    // size, and 0x100000 stays.
    const struct {
        const char* name;
        std::vector<std::uint8_t> rom;
        // Only the end of the MdHeaderFound event; the loop puts the game's name from the header
        // in front of it.
        std::string header_event;
        // The serial appears here without its inner space: "T-48073 -00" in the header becomes
        // "T-48073-00". For a shared serial the braces are empty and the event ends after the
        // bus's verdict, with no DAT size and no ROM size.
        std::string dat_event;
        std::uint32_t rom_size;
    } cases[] = {
        {"a serial of one game, the bus agrees",
         md_serial_image(512 * kKiB, 512 * kKiB, "GM T-48073 -00", "J"),
         "size 0x80000 from header, bus confirms",
         "DatSerial found T-48073-00 x1 {007 Shitou - The Duel (Japan) (En)} dat 0x80000 bus "
         "confirms rom 0x80000",
         512 * kKiB},
        {"a header stating half the chip: the DAT's size, which the bus confirms",
         md_serial_image(512 * kKiB, 256 * kKiB, "GM T-48073 -00", "J"),
         "size 0x40000 from header, bus contradicts",
         "DatSerial found T-48073-00 x1 {007 Shitou - The Duel (Japan) (En)} dat 0x80000 bus "
         "confirms rom 0x80000",
         512 * kKiB},
        {"the bus contradicts the DAT: the bus's size stays",
         md_serial_image(1024 * kKiB, 1024 * kKiB, "GM T-48073 -00", "J"),
         "size 0x100000 from header, bus confirms",
         "DatSerial found T-48073-00 x1 {007 Shitou - The Duel (Japan) (En)} dat 0x80000 bus "
         "contradicts rom 0x100000",
         1024 * kKiB},
        {"a serial of two regions, the header's region first",
         md_serial_image(2048 * kKiB, 2048 * kKiB, "GM MK-1535 -00", "U"),
         "size 0x200000 from header, bus confirms",
         "DatSerial found MK-1535-00 x2 {Adventures of Batman & Robin, The (USA); Adventures of "
         "Batman & Robin, The (Europe)} dat 0x200000 bus confirms rom 0x200000",
         2048 * kKiB},
        {"a placeholder names nothing and keeps the header's size",
         md_serial_image(256 * kKiB, 256 * kKiB, "GM 00000000-00", "JUE"),
         "size 0x40000 from header, bus confirms",
         "DatSerial shared 00000000-00 x2 {} bus inconclusive", 256 * kKiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationRig rig(sim::Console::MD, c.rom);
        // The DAT is written into this row's own rig folder, so the rig has to exist first.
        const DatLibrary dats =
            library_of(rig, "Sega - Mega Drive - Genesis.dat", kNoIntroMdSerials);
        EventLog log;
        const Identification found = identify_cartridge(Console::MD, log.sink(), &dats);
        // The header's event comes before the DAT's, and a header that was taken leaves no
        // CartridgeUnknown after them.
        EXPECT_THAT(log.texts,
                    ElementsAre(kDevice, "MdHeaderFound KESTREL TEST CARTRIDGE " + c.header_event,
                                c.dat_event));
        EXPECT_EQ(found.rom_size, c.rom_size);
        // Holds for the placeholder row too: a shared serial is still an answer, only one that
        // names no game.
        ASSERT_TRUE(found.dat_serial);
    }
}

// The event counts both candidates with "x2" but names just the retail game; "+1 others" stands
// for the sample.
TEST(DatSerialIdentify, RetailCandidatesBeforeTheirSamples) {
    // Aero the Acro-Bat's European cart shares its serial with a sample of it.
    OperationRig rig(sim::Console::MD,
                     md_serial_image(1024 * kKiB, 1024 * kKiB, "GM T-15056 -50", "E"));
    const DatLibrary dats =
        library_of(rig, "Sega - Mega Drive - Genesis.dat", kNoIntroMdSharedSerials);
    EventLog log;
    const Identification found = identify_cartridge(Console::MD, log.sink(), &dats);
    // The header's event is matched by its start alone, as the table above already checks its
    // sizes and verdicts.
    EXPECT_THAT(log.texts,
                ElementsAre(kDevice, ::testing::StartsWith("MdHeaderFound"),
                            "DatSerial found T-15056-50 x2 {Aero the Acro-Bat (Europe)} +1 others "
                            "dat 0x100000 bus confirms rom 0x100000"));
    EXPECT_EQ(found.rom_size, 1024 * kKiB);
}

// The same serial with region U in the table above puts the USA game first; with E the European
// one has to lead, so the order follows the header and not the DAT.
TEST(DatSerialIdentify, CandidatesCarryTheirDatAndRegions) {
    OperationRig rig(sim::Console::MD,
                     md_serial_image(2048 * kKiB, 2048 * kKiB, "GM MK-1535 -00", "E"));
    // Reads the XML form of a DAT, where the tests above use the .dat names, so serials are
    // covered in this form too.
    const DatLibrary dats =
        library_of(rig, "Sega - Mega Drive - Genesis.xml", kNoIntroMdSerialsXml);
    EventLog log;
    const Identification found = identify_cartridge(Console::MD, log.sink(), &dats);
    ASSERT_TRUE(found.dat_serial);
    // A reference into `found`, which must stay alive for the checks below.
    const std::vector<DatCandidate>& candidates = found.dat_serial->candidates;
    // Stops the test here on a wrong count, since indexing a shorter vector below would be
    // undefined.
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].game, "Adventures of Batman & Robin, The (Europe)");
    EXPECT_THAT(candidates[0].regions, ElementsAre("Europe"));
    EXPECT_TRUE(candidates[0].region_agrees);
    // A game of another region stays in the list and is only marked, so the caller can still offer
    // it.
    EXPECT_FALSE(candidates[1].region_agrees);
    EXPECT_EQ(candidates[1].dat_name, "Sega - Mega Drive - Genesis");
    EXPECT_EQ(candidates[1].dat_version, "2026.10.07");
    EXPECT_EQ(candidates[1].size, 2048u * kKiB);
}

TEST(DatSerialIdentify, DatsWithoutSerialsSayNothing) {
    // An SMS cartridge and the Master System DAT, which carries no serials.
    auto sms = sms_image(128 * kKiB, 0x7FF0, 0xF);
    OperationRig rig(sim::Console::SMS, sms);
    // The one game listed has 131072 bytes, exactly the cartridge's 128 KiB: a matching size by
    // itself must not name a game.
    const DatLibrary dats = library_of(
        rig, "Sega - Master System - Mark III.dat",
        "clrmamepro ( name \"Sega - Master System - Mark III\" )\n"
        "game ( name \"Aleste (Japan) (En)\" rom ( name \"Aleste (Japan) (En).sms\" size 131072 "
        "crc D8C4165B ) )");
    EventLog log;
    const Identification found = identify_cartridge(Console::SMS, log.sink(), &dats);
    EXPECT_THAT(log.texts, ElementsAre(kDevice, ::testing::StartsWith("SmsHeaderFound")));
    // Left unset altogether, unlike the placeholder serial above, which sets it without naming a
    // game.
    EXPECT_FALSE(found.dat_serial);
    EXPECT_EQ(found.rom_size, 128 * kKiB);
}

// Drops a leading "GM" and the space after it, if there is one. "MK-1535 -00" also starts with two
// letters but has no type, so it must come back whole. The space before the dash stays in the
// result.
TEST(DatSerialIdentify, MdProductCodeLeavesTheTypeOut) {
    EXPECT_EQ(md_product_code("GM T-48073 -00"), "T-48073 -00");
    EXPECT_EQ(md_product_code("GM00001009-00"), "00001009-00");
    EXPECT_EQ(md_product_code("MK-1535 -00"), "MK-1535 -00");
}

}  // namespace
}  // namespace kestrel::test
