// What both readers make of single ROMs: values they read as ROM managers do (short
// CRC-32s, "flags baddump", SHA-256, a byte order mark) and ROMs they cannot read, which
// are counted and named with their line instead of dropped or failing the whole file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "catalog/dat_file.h"
#include "dat_test_support.h"

namespace kestrel {
namespace {

using dat_testing::parsed;
using ::testing::HasSubstr;

const std::string kSha256 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

std::string text_rom(const std::string& fields) {
    return "clrmamepro ( name \"Sega - Mega Drive - Genesis\" )\n"
           "game ( name \"g\"\n\trom ( " +
           fields + " )\n)\n";
}

std::string xml_rom(const std::string& attributes) {
    return "<?xml version=\"1.0\"?>\n<datafile>\n<game name=\"g\">\n<rom " + attributes +
           "/>\n</game>\n</datafile>\n";
}

struct Read {
    const char* name;
    std::string text;
    std::uint64_t size;
    std::uint32_t crc;
    bool verifies;
    std::string sha256;
};

TEST(DatEntries, ValuesAreReadAsRomManagersWriteThem) {
    const Read cases[] = {
        // "crc 611E83F", as several real DATs write a CRC-32 with a leading zero.
        {"short crc, text", text_rom("name r size 4 crc 611E83F"), 4, 0x0611e83f, true, ""},
        {"short crc, XML", xml_rom("name=\"r\" size=\"4\" crc=\"611e83f\""), 4, 0x0611e83f, true,
         ""},
        {"one-digit crc", text_rom("size 1 crc 0"), 1, 0, true, ""},
        // MAME's listinfo and DatUtil mark bad dumps with "flags".
        {"flags baddump", text_rom("size 4 crc 00000001 flags baddump"), 4, 1, false, ""},
        {"flags nodump", text_rom("size 4 crc 00000001 flags nodump"), 4, 1, false, ""},
        {"status baddump, XML", xml_rom("size=\"4\" crc=\"00000001\" status=\"baddump\""), 4, 1,
         false, ""},
        {"status nodump, XML", xml_rom("size=\"4\" crc=\"00000001\" status=\"nodump\""), 4, 1,
         false, ""},
        {"status verified, XML", xml_rom("size=\"4\" crc=\"00000001\" status=\"verified\""), 4, 1,
         true, ""},
        {"sha256, text", text_rom("size 4 crc 00000001 sha256 " + kSha256), 4, 1, true, kSha256},
        {"SHA256 upper-case digits, XML",
         xml_rom("size=\"4\" crc=\"00000001\" sha256=\"" +
                 std::string("9F86D081884C7D659A2FEAA0C55AD015"
                             "A3BF4F1B2B0B822CD15D6C15B0F00A08") +
                 "\""),
         4, 1, true, kSha256},
        {"byte order mark, text", "\xEF\xBB\xBF" + text_rom("size 4 crc 00000002"), 4, 2, true, ""},
        {"byte order mark and a newline, text", "\xEF\xBB\xBF\n" + text_rom("size 4 crc 2"), 4, 2,
         true, ""},
        {"byte order mark, XML", "\xEF\xBB\xBF" + xml_rom("size=\"4\" crc=\"2\""), 4, 2, true, ""},
    };
    for (const Read& c : cases) {
        SCOPED_TRACE(c.name);
        const DatFile dat = parsed(c.text);
        ASSERT_EQ(dat.entries.size(), 1u);
        EXPECT_EQ(dat.unread_count, 0u);
        EXPECT_EQ(dat.entries[0].size, c.size);
        EXPECT_EQ(dat.entries[0].crc, c.crc);
        EXPECT_EQ(dat.entries[0].verifies, c.verifies);
        EXPECT_EQ(dat.entries[0].sha256, c.sha256);
    }
}

// A byte order mark no longer hides the header, which decides the consoles.
TEST(DatEntries, AByteOrderMarkKeepsTheHeader) {
    const DatFile dat = parsed(
        "\xEF\xBB\xBF"
        "clrmamepro ( name \"Sega - Game Gear\" )\n",
        "Sega - Master System.dat");
    EXPECT_EQ(dat.name, "Sega - Game Gear");
    EXPECT_EQ(dat.consoles, DatConsoles::None);
}

struct Unread {
    const char* name;
    std::string text;
    std::size_t line;
    std::string says;
};

TEST(DatEntries, RomsThatCannotBeReadAreCountedWithTheirLine) {
    const std::string long_size(100000, '9');
    const Unread cases[] = {
        {"size not a number", text_rom("name r size 12k crc 00000000"), 3,
         "size \"12k\" is not a number"},
        {"negative size", text_rom("size -1 crc 00000000"), 3, "size \"-1\" is not a number"},
        {"size beyond 64 bits", text_rom("size 18446744073709551616 crc 0"), 3, "is not a number"},
        {"crc not hexadecimal", text_rom("size 1 crc 0000000g"), 3,
         "crc \"0000000g\" is not 1 to 8 hexadecimal digits"},
        {"crc too long", text_rom("size 1 crc 123456789"), 3, "crc \"123456789\""},
        {"md5 too short", text_rom("size 1 crc 0 md5 abcd"), 3, "md5 \"abcd\""},
        {"sha1 not hexadecimal", text_rom("size 1 crc 0 sha1 xyz"), 3, "sha1 \"xyz\""},
        {"sha256 too short", text_rom("size 1 crc 0 sha256 abcd"), 3,
         "sha256 \"abcd\" is not 64 hexadecimal digits"},
        {"no size", text_rom("name r crc 00000000"), 3, "ROM \"r\" has no size"},
        {"no crc", text_rom("name r size 4 sha1 " + std::string(40, 'a')), 3,
         "ROM \"r\" has no crc"},
        {"key=value", text_rom("name r size=4 crc=0"), 3, "'size=4' is not written 'size value'"},
        {"name=\"value\"", text_rom("name=\"r\" size 4 crc 0"), 3, "'name=' is not written"},
        {"upper-case key", text_rom("name r SIZE 4 crc 0"), 3,
         "'SIZE' is not 'size': keys are lower case"},
        {"upper-case ROM block", "game ( name g\n ROM ( name r size 4 crc 0 ) )", 2,
         "'ROM' is not 'rom'"},
        {"upper-case game block", "\nGAME ( name g rom ( name r size 4 crc 0 ) )", 2,
         "a game: 'GAME' is not 'game'"},
        {"a bad value is quoted cut short", text_rom("size " + long_size + "x crc 0"), 3,
         "size \"" + std::string(40, '9') + "...\" (100001 characters) is not a number"},
        {"size not a number, XML", xml_rom("name=\"r\" size=\"0x10\" crc=\"00000000\""), 4,
         "size \"0x10\" is not a number"},
        {"empty crc, XML", xml_rom("size=\"1\" crc=\"\""), 4, "crc \"\""},
        {"no size, XML", xml_rom("name=\"r\" crc=\"00000000\""), 4, "ROM \"r\" has no size"},
        {"upper-case attribute, XML", xml_rom("name=\"r\" SIZE=\"4\" crc=\"0\""), 4, "has no size"},
        {"CR-only line ends", "game ( name g\r\r rom ( size x crc 0 ) )", 3, "size \"x\""},
        {"CR-only line ends, XML",
         "<datafile>\r<game>\r\r<rom size=\"x\" crc=\"0\"/></game></datafile>", 4, "size \"x\""},
    };
    for (const Unread& c : cases) {
        SCOPED_TRACE(c.name);
        const DatFile dat = parsed(c.text);
        EXPECT_TRUE(dat.entries.empty());
        ASSERT_EQ(dat.unread_count, 1u);
        ASSERT_EQ(dat.unread.size(), 1u);
        EXPECT_EQ(dat.unread[0].line, c.line);
        EXPECT_THAT(dat.unread[0].what, HasSubstr(c.says));
        EXPECT_LT(dat.unread[0].what.size(), 200u);
    }
}

// A bad dump or a missing dump without size or CRC could never verify: left out quietly.
TEST(DatEntries, ABadOrMissingDumpWithoutACrcIsNoFault) {
    for (const std::string& text : {text_rom("name r size 4 flags nodump"),
                                    xml_rom("name=\"r\" size=\"4\" status=\"nodump\""),
                                    xml_rom("name=\"r\" crc=\"1\" status=\"baddump\"")}) {
        const DatFile dat = parsed(text);
        EXPECT_TRUE(dat.entries.empty());
        EXPECT_EQ(dat.unread_count, 0u);
    }
}

// The rest of the file still loads; every unread ROM is counted, the first few kept.
TEST(DatEntries, UnreadRomsAreCountedAndTheFirstKept) {
    std::string text = "game ( name good rom ( size 4 crc 1 ) )\n";
    for (int i = 0; i < 30; ++i) {
        text += "game ( name bad rom ( size x crc 1 ) )\n";
    }
    const DatFile dat = parsed(text);
    ASSERT_EQ(dat.entries.size(), 1u);
    EXPECT_EQ(dat.entries[0].game, "good");
    EXPECT_EQ(dat.unread_count, 30u);
    ASSERT_EQ(dat.unread.size(), kDatUnreadKept);
    EXPECT_EQ(dat.unread[0].line, 2u);
    EXPECT_EQ(dat.unread.back().line, 1 + kDatUnreadKept);
}

// A game's name may follow its ROMs.
TEST(DatEntries, TheGameNameMayComeAfterTheRoms) {
    const DatFile dat = parsed("game ( rom ( name r size 4 crc 1 ) name late )");
    ASSERT_EQ(dat.entries.size(), 1u);
    EXPECT_EQ(dat.entries[0].game, "late");
}

TEST(DatEntries, ADatOfMetadataOnlyVerifiesNothing) {
    // Made after a metadata DAT: games with genres and serials, no ROM sizes or CRC-32s.
    const DatFile metadata = parsed(
        "clrmamepro ( name \"Sega - Mega Drive - Genesis\" )\n"
        "game ( name \"Sonic The Hedgehog (USA, Europe)\" genre \"Platform\" serial \"1009\" )\n");
    EXPECT_TRUE(metadata.entries.empty());
    EXPECT_EQ(metadata.unread_count, 0u);
    EXPECT_FALSE(verifies_anything(metadata));
    EXPECT_FALSE(verifies_anything(parsed(text_rom("size 4 crc 1 flags baddump"))));
    EXPECT_TRUE(verifies_anything(parsed(text_rom("size 4 crc 1"))));
}

// Nesting far deeper than any DAT (a game holds ROMs, nothing deeper) neither recurses nor
// fails in a block that is skipped; left open, it names the line where it began.
TEST(DatEntries, DeepNestingNeitherCrashesNorRecurses) {
    const std::size_t depth = 200000;
    const std::string balanced = "game ( name g\n x " + std::string(depth, '(') +
                                 std::string(depth, ')') + "\n rom ( size 4 crc 1 ) )";
    const DatFile dat = parsed(balanced);
    EXPECT_EQ(dat.entries.size(), 1u);
    const DatError open = dat_testing::failed("game ( name g\n x " + std::string(depth, '('));
    EXPECT_EQ(open.line, 2u);
    EXPECT_THAT(open.what, HasSubstr("'x (' is never closed"));
    const std::string xml = "<datafile>" + [&] {
        std::string nested;
        for (std::size_t i = 0; i < 50000; ++i)
            nested += "<a>";
        for (std::size_t i = 0; i < 50000; ++i)
            nested += "</a>";
        return nested;
    }() + "</datafile>";
    EXPECT_TRUE(parsed(xml).entries.empty());
    std::string in_a_game = "<datafile><game name=\"g\"><rom size=\"4\" crc=\"1\"/>";
    for (std::size_t i = 0; i < 200000; ++i)
        in_a_game += "<a>";
    for (std::size_t i = 0; i < 200000; ++i)
        in_a_game += "</a>";
    EXPECT_EQ(parsed(in_a_game + "</game></datafile>").entries.size(), 1u);
}

}  // namespace
}  // namespace kestrel
