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
        {"Master System and Game Gear", "", "", DatConsoles::None},  // names another system
        {"Master System and Mega Drive", "", "", DatConsoles::Both},
        {"My dumps", "kept by hand", "Sega - Mega Drive - Genesis (2024).dat", DatConsoles::MD},
        {"", "", "sms master system.xml", DatConsoles::SMS},
        {"", "", "Game Gear.dat", DatConsoles::None},
        {"My dumps", "", "mine.dat", DatConsoles::Both},
        {"Mega", "Drive", "", DatConsoles::Both},  // the words are not split over fields
        // The headers of real DATs: No-Intro's and TOSEC's names of the two consoles.
        {"Sega - Mega Drive - Genesis", "Sega - Mega Drive - Genesis", "", DatConsoles::MD},
        {"Sega - Master System - Mark III", "Sega - Master System - Mark III", "",
         DatConsoles::SMS},
        {"Sega Mega Drive & Sega Genesis - Games - [BIN]", "", "", DatConsoles::MD},
        {"Sega Master System - Games - [SMS]", "", "", DatConsoles::SMS},
        // Japanese names.
        {"セガ・メガドライブ", "", "", DatConsoles::MD},
        {"セガ・マスターシステム", "", "", DatConsoles::SMS},
        {"セガ・マークIII", "", "", DatConsoles::SMS},
        // Other systems, in the header or, when the header names none, the file name.
        {"Nintendo - Nintendo Entertainment System", "", "", DatConsoles::None},
        {"NES", "", "Sega - Mega Drive.dat", DatConsoles::None},
        {"Sega - 32X", "", "", DatConsoles::None},
        {"Sega - Mega Drive 32X", "", "", DatConsoles::None},  // ours and another's
        {"Sega - SG-1000", "", "", DatConsoles::None},
        {"Sega - PICO", "", "", DatConsoles::None},
        {"Sega - Mega-CD - Sega CD", "", "", DatConsoles::None},
        {"Sony - PlayStation", "", "", DatConsoles::None},
        {"MAME 0.260 ROMs (merged)", "", "", DatConsoles::None},
        {"ゲームギア", "", "", DatConsoles::None},
        {"My dumps", "", "Sega - Game Gear (20240101).dat", DatConsoles::None},
        {"", "", "Sega - 32X.xml", DatConsoles::None},
        // "nes" inside "Genesis" or "Jones" names no system: whole words only.
        {"Genesis dumps", "by Jones", "", DatConsoles::MD},
        {"Jones collection", "", "", DatConsoles::Both},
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
