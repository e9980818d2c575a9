// Matching by the strongest hash a DAT entry holds: an image whose size and CRC-32 equal an
// entry's but whose bytes differ (a forged CRC-32) verifies nothing and is named a conflict.

#include <gtest/gtest.h>

#include <cstdio>

#include "catalog/dat_library.h"
#include "dat_test_support.h"
#include "tests/support/key_window.h"

namespace kestrel {
namespace {

using dat_testing::TempFolder;

constexpr std::size_t kSize = 64 * 1024;

std::vector<std::uint8_t> good_image() {
    std::vector<std::uint8_t> image(kSize);
    for (std::size_t i = 0; i < kSize; ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    return image;
}

// Other bytes of the same size and CRC-32: one byte changed, the last four forged back.
std::vector<std::uint8_t> forged_image(const std::vector<std::uint8_t>& good) {
    std::vector<std::uint8_t> forged = good;
    forged[0x200] ^= 0x5a;
    test::forge_crc32(forged.data(), forged.size(), hash_image(good.data(), good.size()).crc32);
    return forged;
}

std::string crc_text(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

// A clrmamepro DAT whose one game lists `hashes` of the good image, with the extra fields
// given ("md5 ..." and so on).
std::string dat_text(const std::string& name, const ImageHashes& hashes, const std::string& extra) {
    return "clrmamepro ( name \"" + name + "\" version 1 )\ngame ( name \"Good Game\" rom ( name " +
           "good.md size " + std::to_string(kSize) + " crc " + crc_text(hashes.crc32) + " " +
           extra + " ) )\n";
}

TEST(DatHashMatch, TheStrongestHashDecides) {
    const std::vector<std::uint8_t> good = good_image();
    const std::vector<std::uint8_t> forged = forged_image(good);
    const ImageHashes real = hash_image(good.data(), good.size());
    const ImageHashes fake = hash_image(forged.data(), forged.size());
    ASSERT_EQ(fake.crc32, real.crc32);
    ASSERT_NE(fake.sha1, real.sha1);

    const struct {
        const char* name;
        std::string extra;  // the hashes the entry holds beside its CRC-32
        const ImageHashes& image;
        bool verifies;
        DatHash hash;  // the one that decided, or the one that differs
    } cases[] = {
        {"CRC-32 alone verifies and says so", "", fake, true, DatHash::Crc32},
        {"MD5 decides", "md5 " + real.md5, real, true, DatHash::Md5},
        {"SHA-1 over MD5", "md5 " + real.md5 + " sha1 " + real.sha1, real, true, DatHash::Sha1},
        {"forged CRC-32, SHA-1 differs", "md5 " + real.md5 + " sha1 " + real.sha1, fake, false,
         DatHash::Sha1},
        {"forged CRC-32, MD5 differs", "md5 " + real.md5, fake, false, DatHash::Md5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto path = folder.write("one.dat", dat_text("Sega - Mega Drive", real, c.extra));
        DatLibrary library;
        library.load(folder.path() / "none", {path});
        ASSERT_EQ(library.dats().size(), 1u);
        const DatLookup found = library.lookup(Console::MD, kSize, c.image);
        if (c.verifies) {
            ASSERT_TRUE(found.match);
            EXPECT_EQ(found.match->entry->game, "Good Game");
            EXPECT_EQ(found.match->decided_by, c.hash);
            EXPECT_TRUE(found.conflicts.empty());
        } else {
            EXPECT_FALSE(found.match);
            ASSERT_EQ(found.conflicts.size(), 1u);
            EXPECT_EQ(found.conflicts[0].entry->game, "Good Game");
            EXPECT_EQ(found.conflicts[0].dat->name, "Sega - Mega Drive");
            EXPECT_EQ(found.conflicts[0].differs, c.hash);
        }
    }
}

TEST(DatHashMatch, UpperCaseDigitsInTheDatAgree) {
    const std::vector<std::uint8_t> good = good_image();
    const ImageHashes real = hash_image(good.data(), good.size());
    std::string upper = real.sha1;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    TempFolder folder;
    const auto path =
        folder.write("one.xml", "<datafile><game name=\"Good Game\"><rom name=\"g.md\" size=\"" +
                                    std::to_string(kSize) + "\" crc=\"" + crc_text(real.crc32) +
                                    "\" sha1=\"" + upper + "\"/></game></datafile>");
    DatLibrary library;
    library.load(folder.path() / "none", {path});
    const DatLookup found = library.lookup(Console::MD, kSize, real);
    ASSERT_TRUE(found.match);
    EXPECT_EQ(found.match->decided_by, DatHash::Sha1);
}

TEST(DatHashMatch, AStrongerConflictOutweighsAWeakerMatch) {
    const std::vector<std::uint8_t> good = good_image();
    const std::vector<std::uint8_t> forged = forged_image(good);
    const ImageHashes real = hash_image(good.data(), good.size());
    const ImageHashes fake = hash_image(forged.data(), forged.size());
    TempFolder folder;
    // The first DAT knows the CRC-32 alone; the second the SHA-1, which the forgery lacks.
    const auto weak = folder.write("1 weak.dat", dat_text("CRC only", real, ""));
    const auto strong =
        folder.write("2 strong.dat", dat_text("With SHA-1", real, "sha1 " + real.sha1));
    DatLibrary library;
    library.load(folder.path() / "none", {weak, strong});

    const DatLookup forgery = library.lookup(Console::MD, kSize, fake);
    EXPECT_FALSE(forgery.match);
    ASSERT_EQ(forgery.conflicts.size(), 1u);
    EXPECT_EQ(forgery.conflicts[0].dat->name, "With SHA-1");

    const DatLookup genuine = library.lookup(Console::MD, kSize, real);
    ASSERT_TRUE(genuine.match);
    EXPECT_EQ(genuine.match->dat->name, "CRC only");
    EXPECT_TRUE(genuine.conflicts.empty());
}

}  // namespace
}  // namespace kestrel
