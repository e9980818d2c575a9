// Logiqx XML through parse_dat: header, games and machines with several ROMs, entities,
// statuses, missing attributes, and malformed files reported with their line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dat_test_support.h"

namespace kestrel {
namespace {

using dat_testing::failed;
using dat_testing::parsed;
using ::testing::HasSubstr;

// Five ROMs, three of which become entries: "Delta.nodump" has no CRC and "Delta.nosize" no size.
// The DOCTYPE names an external DTD, which has to be accepted, unlike one that declares an entity
// itself. The custom delimiter keeps a parenthesis followed by a quote from ending the raw string.
const char* const kDat = R"DAT(<?xml version="1.0"?>
<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" "http://www.logiqx.com/dats/datafile.dtd">
<datafile>
	<header>
		<name>Sega - Master System - Mark III</name>
		<description>Sega - Master System - Mark III (20240101) &amp; more</description>
		<version>20240101-000000</version>
	</header>
	<game name="Caf&#233; &lt;Tom&gt; &quot;Q&quot;">
		<description>Café</description>
		<rom name="Cafe (Japan).sms" size="131072" crc="89abcdef" md5="FEDCBA9876543210FEDCBA9876543210" sha1="fedcba9876543210fedcba9876543210fedcba98" status="verified"/>
		<rom name="Cafe (Japan) [b].sms" size="131072" crc="89abcdee" status="baddump"/>
	</game>
	<machine name="Delta">
		<rom name="Delta.sms" size="32768" crc="00ff00ff"/>
		<rom name="Delta.nodump" size="32768" status="nodump"/>
		<rom name="Delta.nosize" crc="12121212"/>
	</machine>
</datafile>
)DAT";

TEST(DatXmlReader, ReadsTheHeaderWithItsEntities) {
    const DatFile dat = parsed(kDat, "sms.xml");
    EXPECT_EQ(dat.path, "sms.xml");
    EXPECT_EQ(dat.name, "Sega - Master System - Mark III");
    EXPECT_EQ(dat.description, "Sega - Master System - Mark III (20240101) & more");
    EXPECT_EQ(dat.version, "20240101-000000");
    EXPECT_EQ(dat.consoles, DatConsoles::SMS);
}

TEST(DatXmlReader, ReadsEveryRomOfGamesAndMachines) {
    const DatFile dat = parsed(kDat);
    // Asserted because the entries are indexed below. They run on across elements in file order:
    // two from the game, then the first ROM of the machine at index 2.
    ASSERT_EQ(dat.entries.size(), 3u);
    const DatEntry& cafe = dat.entries[0];
    // The character reference &#233; is U+00E9, which is the two bytes C3 A9 in UTF-8; the named
    // entities for the angle brackets and quotes are resolved in the attribute too.
    EXPECT_EQ(cafe.game, "Caf\xC3\xA9 <Tom> \"Q\"");
    EXPECT_EQ(cafe.rom, "Cafe (Japan).sms");
    EXPECT_EQ(cafe.size, 131072u);
    EXPECT_EQ(cafe.crc, 0x89abcdefu);
    // Written in capitals in the DAT and kept in lower case, as the text reader does it.
    EXPECT_EQ(cafe.md5, "fedcba9876543210fedcba9876543210");
    EXPECT_EQ(cafe.sha1, "fedcba9876543210fedcba9876543210fedcba98");
    EXPECT_TRUE(cafe.verifies);
    EXPECT_EQ(dat.entries[1].crc, 0x89abcdeeu);
    EXPECT_FALSE(dat.entries[1].verifies);
    EXPECT_EQ(dat.entries[2].game, "Delta");
    EXPECT_EQ(dat.entries[2].crc, 0x00ff00ffu);
    EXPECT_TRUE(dat.entries[2].md5.empty());
}

// An empty root element is a complete DAT with nothing in it; an error is for text that is
// malformed or has another root.
TEST(DatXmlReader, ADatWithoutHeaderOrGamesIsEmptyNotWrong) {
    const DatFile dat = parsed("<datafile/>");
    EXPECT_TRUE(dat.name.empty());
    EXPECT_TRUE(dat.entries.empty());
}

TEST(DatXmlReader, LeadingBlanksAndAByteOrderMarkStillMeanXml) {
    // The three bytes EF BB BF are the UTF-8 byte order mark. Neither they nor the blanks and the
    // line end after them may keep the text from being recognised as XML, though it does not begin
    // with '<'.
    const DatFile dat = parsed(
        "\xEF\xBB\xBF \n\t<datafile><game name=\"g\"><rom size=\"4\" "
        "crc=\"01020304\"/></game></datafile>");
    ASSERT_EQ(dat.entries.size(), 1u);
    EXPECT_EQ(dat.entries[0].crc, 0x01020304u);
}

// As in the text reader's tests: a text that must fail, the line from 1 that the error names, and
// a part of its message.
struct Malformed {
    const char* name;
    std::string text;
    std::size_t line;
    const char* says;
};

TEST(DatXmlReader, MalformedFilesNameTheLine) {
    const Malformed cases[] = {
        {"element never closed", "<datafile>\n<header>\n<name>x</name>\n", 3, "bad XML"},
        {"mismatched end tag", "<datafile>\n<game name=\"g\">\n</datafile>", 3, "bad XML"},
        {"unquoted attribute", "<datafile>\n\n<game name=g/></datafile>", 3, "bad XML"},
        {"not a DAT", "<?xml version=\"1.0\"?>\n<html>\n</html>", 2, "the root element is <html>"},
        {"CR-only line ends", "<datafile>\r<game name=\"g\">\r</datafile>", 3, "bad XML"},
        {"an entity declared (expanded, it could grow without bound)",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [\n<!ENTITY a \"aaaa\">\n]>\n"
         "<datafile><game name=\"&a;\"/></datafile>",
         3, "declares an entity"},
        {"never closed, after blank lines", "\n\n<datafile>\n", 3, "bad XML"},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        const DatError error = failed(c.text, "bad.xml");
        EXPECT_EQ(error.path, "bad.xml");
        EXPECT_EQ(error.line, c.line);
        EXPECT_THAT(error.what, HasSubstr(c.says));
    }
}

TEST(DatReader, AnEmptyOrBlankFileIsAnError) {
    // No bytes, only blanks, and only a byte order mark all count as empty. The line stays 1 even
    // for the second text, which has two line ends, and the message is compared whole.
    for (const std::string text : {"", "  \n\t\r\n", "\xEF\xBB\xBF"}) {
        const DatError error = failed(text, "empty.dat");
        EXPECT_EQ(error.path, "empty.dat");
        EXPECT_EQ(error.line, 1u);
        EXPECT_EQ(error.what, "the file is empty");
    }
}

// The parser takes a length, not a terminated string: nothing past it is read.
TEST(DatReader, ReadsOnlyTheGivenLength) {
    const std::string text = "game ( rom ( size 1 crc 00000001 ) )game ( rom ( size 1 crc xyz ) )";
    // Calls parse_dat itself, since the shared helper passes the full length of its string. The
    // search finds the parenthesis closing the first game and the added 1 takes it in, so the
    // length ends right before the second "game". That game's CRC "xyz" is not hexadecimal;
    // neither an entry nor an unread count may come from it.
    DatParseResult result = parse_dat(text.data(), text.find(")game") + 1, "cut.dat");
    ASSERT_TRUE(std::holds_alternative<DatFile>(result));
    EXPECT_EQ(std::get<DatFile>(result).entries.size(), 1u);
    EXPECT_EQ(std::get<DatFile>(result).unread_count, 0u);
}

}  // namespace
}  // namespace kestrel
