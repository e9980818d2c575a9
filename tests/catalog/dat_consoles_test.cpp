// Which consoles a DAT serves, from its header and else from its file name.

#include "catalog/dat_consoles.h"

#include <gtest/gtest.h>

#include <string>

#include "dat_test_support.h"

namespace kestrel {
namespace {

struct Case {
    const char* name;
    const char* description;
    const char* file_name;
    DatConsoles consoles;
};

TEST(DatConsoles, HeaderDecidesAndElseTheFileName) {
    const Case cases[] = {
        {"Sega - Mega Drive - Genesis", "", "x.dat", DatConsoles::MD},
        {"Sega Genesis", "", "", DatConsoles::MD},
        {"SEGA MEGA-DRIVE", "", "", DatConsoles::MD},
        {"", "All the MegaDrive carts", "", DatConsoles::MD},
        {"Sega - Master System - Mark III", "", "", DatConsoles::SMS},
        {"Mark III only", "", "", DatConsoles::SMS},
        {"sega master system", "", "genesis.dat", DatConsoles::SMS},  // header first
        {"Sega - Game Gear", "", "", DatConsoles::None},
        {"Sega - Game Gear", "", "Master System.dat", DatConsoles::None},
        {"Master System and Game Gear", "", "", DatConsoles::SMS},
        {"Master System and Mega Drive", "", "", DatConsoles::Both},
        {"My dumps", "kept by hand", "Sega - Mega Drive - Genesis (2024).dat", DatConsoles::MD},
        {"", "", "sms master system.xml", DatConsoles::SMS},
        {"", "", "Game Gear.dat", DatConsoles::None},
        {"My dumps", "", "mine.dat", DatConsoles::Both},
        {"Mega", "Drive", "", DatConsoles::Both},  // the words are not split over fields
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " | " + c.description + " | " + c.file_name);
        EXPECT_EQ(dat_consoles(c.name, c.description, c.file_name), c.consoles);
    }
}

TEST(DatConsoles, ServesTheConsolesItNames) {
    EXPECT_TRUE(serves(DatConsoles::MD, Console::MD));
    EXPECT_FALSE(serves(DatConsoles::MD, Console::SMS));
    EXPECT_FALSE(serves(DatConsoles::SMS, Console::MD));
    EXPECT_TRUE(serves(DatConsoles::SMS, Console::SMS));
    EXPECT_TRUE(serves(DatConsoles::Both, Console::MD));
    EXPECT_TRUE(serves(DatConsoles::Both, Console::SMS));
    EXPECT_FALSE(serves(DatConsoles::None, Console::MD));
    EXPECT_FALSE(serves(DatConsoles::None, Console::SMS));
}

// parse_dat decides by the file's own name, not by the folders above it.
TEST(DatConsoles, ParsedDatUsesItsFileNameOnly) {
    const std::string text = "game ( rom ( size 1 crc 00000001 ) )";
    EXPECT_EQ(dat_testing::parsed(text, "megadrive/mine.dat").consoles, DatConsoles::Both);
    EXPECT_EQ(dat_testing::parsed(text, "x/Sega - Master System.dat").consoles, DatConsoles::SMS);
}

}  // namespace
}  // namespace kestrel
