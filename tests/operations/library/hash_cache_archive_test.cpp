// The hash cache keeps an archive's entries as it keeps files: a second count answers for a
// zipped image without expanding it, a 7z's entry too (known by the archive's identity, as a
// 7z lists no CRC-32), and an archive written again with other bytes is read again.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "catalog/dat_file.h"
#include "device/image_hashes.h"
#include "operations/library/game_collection.h"
#include "operations/library/hash_cache.h"
#include "tests/support/archive_builder.h"
#include "tests/support/temporary_folder.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::uint8_t> random_image(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(64 * 1024);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

class HashCacheArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(root_ / "library"); }

    // An archive of one image in the library, with a time an hour ago.
    void archive(const std::string& name, const std::string& format, const std::string& options,
                 const std::vector<std::uint8_t>& image) {
        const fs::path file = root_ / "library" / name;
        fs::remove(file);
        test::write_archive(file, format, options, {{"Game.md", image}});
        fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
    }

    DatFile dat_of(const std::vector<std::uint8_t>& image) {
        const ImageHashes hashes = hash_image(image.data(), image.size());
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(hashes.crc32));
        const fs::path file = root_ / "md.xml";
        std::ofstream(file, std::ios::binary)
            << "<datafile><header><name>Sega - Mega Drive - Genesis</name></header>"
            << "<game name=\"Game\"><rom name=\"Game.md\" size=\"" << image.size() << "\" crc=\""
            << crc << "\" sha1=\"" << hashes.sha1 << "\"/></game></datafile>";
        DatParseResult read = read_dat_file(file);
        EXPECT_TRUE(std::holds_alternative<DatFile>(read));
        return std::get<DatFile>(std::move(read));
    }

    GameCollection count(const DatFile& dat) {
        HashCacheOpening opening = HashCache::open(root_ / "cache" / "hashes.sqlite");
        EXPECT_TRUE(opening.cache) << opening.failure;
        return count_collection({dat}, {{}, {(root_ / "library").u8string()}}, {}, nullptr,
                                opening.cache.get());
    }

    test::TemporaryFolder folder_;
    const fs::path root_ = folder_.path();
};

TEST_F(HashCacheArchiveTest, ASecondCountAnswersForArchivedImagesAndAnArchiveWrittenAgainIsRead) {
    const struct {
        const char* name;
        const char* format;
        const char* options;
    } archives[] = {{"Game.zip", "zip", "zip:compression=deflate"},
                    {"Game.7z", "7zip", "7zip:compression=lzma2"}};
    for (const auto& kind : archives) {
        SCOPED_TRACE(kind.name);
        fs::remove_all(root_ / "library");
        fs::remove_all(root_ / "cache");
        fs::create_directories(root_ / "library");
        const auto image = random_image(1), other = random_image(2);
        const DatFile dat = dat_of(image);
        archive(kind.name, kind.format, kind.options, image);

        const GameCollection first = count(dat);
        ASSERT_EQ(first.files, 1u);
        EXPECT_EQ(first.from_cache, 0u);
        EXPECT_TRUE(first.dats.at(0).games.at(0).have);

        const GameCollection second = count(dat);
        EXPECT_EQ(second.from_cache, 1u) << "the entry's hashes came from the cache";
        EXPECT_TRUE(second.dats.at(0).games.at(0).have);

        // Written again (another file, another time) with another image in it.
        archive(kind.name, kind.format, kind.options, other);
        const GameCollection third = count(dat);
        EXPECT_EQ(third.from_cache, 0u) << "the archive changed: its entry is read again";
        EXPECT_FALSE(third.dats.at(0).games.at(0).have);
    }
}

}  // namespace
}  // namespace kestrel
