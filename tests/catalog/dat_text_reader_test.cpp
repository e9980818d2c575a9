// The clrmamepro text format through parse_dat: header, games with several ROMs, quoting,
// statuses, missing fields, and malformed files reported with their line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dat_test_support.h"

namespace kestrel {
namespace {

using dat_testing::failed;
using dat_testing::parsed;
using ::testing::HasSubstr;

// Six ROMs, of which four become entries: "no crc.bin" and "no size.bin" each lack one of the two
// fields an entry needs. The "emulator" block must be skipped without its name replacing the
// header's. The raw string needs its own delimiter because the text holds a parenthesis followed
// by a quote, as in "Alpha (Europe)", which would end a plain raw string.
const char* const kTwoGames = R"DAT(clrmamepro (
	name "Sega - Mega Drive - Genesis"
	description "Sega - Mega Drive - Genesis (20240101)"
	version 20240101-000000
	author "someone"
)

emulator ( name "ignored" )

game (
	name "Alpha (Europe)"
	description "Alpha (Europe)"
	rom ( name "Alpha (Europe).md" size 524288 crc 1A2B3C4D md5 0123456789ABCDEF0123456789abcdef sha1 0123456789abcdef0123456789abcdef01234567 )
)

game (
	name "Beta \"The Game\" (USA)"
	rom ( name "Beta (USA) (Disc 1).bin" size 1024 crc 00000001 )
	rom ( name "Beta (USA) (Disc 2).bin" size 2048 crc ffffffff status baddump )
	rom ( name "Beta (USA).cue" size 100 crc 0000abcd status nodump )
	rom ( name "no crc.bin" size 100 )
	rom ( name "no size.bin" crc 12345678 )
)
)DAT";

TEST(DatTextReader, ReadsTheHeader) {
    const DatFile dat = parsed(kTwoGames, "folder/genesis.dat");
    EXPECT_EQ(dat.path, "folder/genesis.dat");
    EXPECT_EQ(dat.name, "Sega - Mega Drive - Genesis");
    EXPECT_EQ(dat.description, "Sega - Mega Drive - Genesis (20240101)");
    EXPECT_EQ(dat.version, "20240101-000000");
    // The text has no field that states a console, so the value has to be worked out from what
    // else the DAT gives.
    EXPECT_EQ(dat.consoles, DatConsoles::MD);
}

TEST(DatTextReader, ReadsEveryRomOfEveryGameAndSkipsThoseWithoutSizeOrCrc) {
    const DatFile dat = parsed(kTwoGames);
    // An assertion, not an expectation: the lines below index entries 0 to 3 and would read past
    // the end of a shorter list.
    ASSERT_EQ(dat.entries.size(), 4u);

    const DatEntry& alpha = dat.entries[0];
    EXPECT_EQ(alpha.game, "Alpha (Europe)");
    EXPECT_EQ(alpha.rom, "Alpha (Europe).md");
    EXPECT_EQ(alpha.size, 524288u);
    EXPECT_EQ(alpha.crc, 0x1a2b3c4du);
    // The DAT spells the second half of this MD5 in capitals; hashes are kept in lower case, so
    // that two spellings of one hash compare equal as strings.
    EXPECT_EQ(alpha.md5, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(alpha.sha1, "0123456789abcdef0123456789abcdef01234567");
    EXPECT_TRUE(alpha.verifies);

    const DatEntry& disc1 = dat.entries[1];
    EXPECT_EQ(disc1.game, "Beta \"The Game\" (USA)");
    EXPECT_EQ(disc1.rom, "Beta (USA) (Disc 1).bin");
    EXPECT_EQ(disc1.crc, 0x00000001u);
    EXPECT_TRUE(disc1.md5.empty());
    EXPECT_TRUE(disc1.sha1.empty());
    EXPECT_TRUE(disc1.verifies);

    // Entries keep the order of the file, so index 2 is "Disc 2" with status baddump and index 3
    // is the cue with status nodump. Both are kept as entries with their CRC, but must not verify
    // a dump.
    EXPECT_EQ(dat.entries[2].crc, 0xffffffffu);
    EXPECT_EQ(dat.entries[2].size, 2048u);
    EXPECT_FALSE(dat.entries[2].verifies);  // baddump
    EXPECT_FALSE(dat.entries[3].verifies);  // nodump
}

TEST(DatTextReader, GamesWithoutAHeaderAndMachinesCount) {
    // "machine" and "resource" blocks give entries just as "game" does, and names without quotes
    // are read as plain words. With no clrmamepro block the DAT's name stays empty, which is not
    // an error.
    const DatFile dat = parsed(
        "machine ( name m rom ( name r size 16 crc deadbeef ) )\n"
        "resource ( name bios rom ( name b size 8 crc 0badf00d status BadDump ) )\n");
    EXPECT_TRUE(dat.name.empty());
    ASSERT_EQ(dat.entries.size(), 2u);
    EXPECT_EQ(dat.entries[0].game, "m");
    EXPECT_EQ(dat.entries[0].crc, 0xdeadbeefu);
    EXPECT_FALSE(dat.entries[1].verifies);  // status compared without case
}

// One text that must fail: the line, counted from 1, that the error has to name, and a part of the
// message it has to contain.
struct Malformed {
    const char* name;
    std::string text;
    std::size_t line;
    std::string says;
};

TEST(DatTextReader, MalformedFilesNameTheLine) {
    const Malformed cases[] = {
        {"block never closed", "clrmamepro ( name x )\n\ngame (\n name g\n", 3,
         "'game (' is never closed"},
        {"rom block never closed", "game ( name g\n rom ( name r size 1 crc 00000000\n)", 1,
         "'game (' is never closed"},
        {"closing parenthesis too many", "game ( name g )\n)\n", 2, "')' without a matching '('"},
        {"block without a name", "\n( name g )", 2, "'(' without a name"},
        {"word without a block", "game\nname", 1, "expected '(' after 'game'"},
        {"unterminated string", "game (\n name \"Alpha\n rom ( )\n)", 2, "unterminated string"},
        {"key without value", "game ( name g\n rom ( name r size )\n)", 2, "'size' has no value"},
        {"string where a key belongs", "game ( \"name\" g )", 1, "expected a key"},
        {"CR-only line ends", "game ( name g\r\r rom ( size 1 crc 0 )\r", 1,
         "'game (' is never closed"},
        {"error after CR-only lines", "clrmamepro ( name x )\r\r)\r", 3,
         "')' without a matching '('"},
        {"CR LF counted once", "clrmamepro ( name x )\r\n\r\n)\r\n", 3,
         "')' without a matching '('"},
        {"a huge word is quoted cut short", "\n" + std::string(100000, 'w') + "\n", 2,
         "expected '(' after '" + std::string(40, 'w') + "...'"},
        {"unclosed inside a skipped block", "game ( name g\n driver ( status ( good )", 2,
         "'driver (' is never closed"},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        const DatError error = failed(c.text, "bad.dat");
        EXPECT_EQ(error.path, "bad.dat");
        EXPECT_EQ(error.line, c.line);
        EXPECT_THAT(error.what, HasSubstr(c.says));
    }
}

// The size is 2^64 - 1, the largest a 64-bit field holds, so one more would overflow. Neither the
// game nor the ROM has a name here, and the ROM still counts as an entry.
TEST(DatTextReader, ALargestSizeAndAnUnusualCrcCaseAreValid) {
    const DatFile dat = parsed("game ( rom ( size 18446744073709551615 crc aBcDeF09 ) )");
    ASSERT_EQ(dat.entries.size(), 1u);
    EXPECT_EQ(dat.entries[0].size, 18446744073709551615u);
    EXPECT_EQ(dat.entries[0].crc, 0xabcdef09u);
}

// A bare "baddump" or "nodump" word in a ROM is that flag, as ckmame reads it, wherever it
// stands and in any case; the rest of the DAT loads.
TEST(DatTextReader, ABareFlagWordMarksTheRom) {
    // The place of the word decides. After "status verified" the pair is complete, so "nodump"
    // stands alone and is a flag; after "name" the word "baddump" is the value of that key, so the
    // last ROM still verifies.
    const struct {
        const char* rom;
        bool verifies;
    } cases[] = {
        {"rom ( name x size 1 crc 00000000 baddump )", false},
        {"rom ( name x size 1 crc 00000000 nodump )", false},
        {"rom ( name x baddump size 1 crc 00000000 )", false},
        {"rom ( name x size 1 crc 00000000 BadDump )", false},
        {"rom ( name x size 1 crc 00000000 status verified nodump )", false},
        {"rom ( name x size 1 crc 00000000 )", true},
        {"rom ( name baddump size 1 crc 00000000 )", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rom);
        // The second game shows that the reader is still in step after the bare word: had the flag
        // swallowed the next word as its value, the keys after it would be paired wrongly.
        const DatFile dat = parsed(std::string("game ( name g ") + c.rom +
                                   " )\ngame ( name h rom ( name y size 2 crc 2 ) )\n");
        ASSERT_EQ(dat.entries.size(), 2u);
        EXPECT_EQ(dat.entries[0].verifies, c.verifies);
        EXPECT_EQ(dat.entries[1].game, "h");
        EXPECT_EQ(dat.unread_count, 0u);
    }
    // Without a size or a CRC-32 such a ROM is left out quietly, as with "status".
    const DatFile quiet = parsed("game ( name g rom ( name x nodump ) )");
    EXPECT_TRUE(quiet.entries.empty());
    EXPECT_EQ(quiet.unread_count, 0u);
}

}  // namespace
}  // namespace kestrel
