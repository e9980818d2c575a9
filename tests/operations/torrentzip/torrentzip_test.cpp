// TorrentZip archives: Kestrel's bytes against an independent writer (Python's zlib and
// struct, driven by the test, from the published rules), unzip's own test of them, and the
// check that tells a TorrentZip archive from an archive that breaks one of its rules.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/checksums.h"
#include "operations/torrentzip/torrentzip_check.h"
#include "operations/torrentzip/torrentzip_writer.h"
#include "tests/support/cartridge_builder.h"
#include "tests/support/temporary_folder.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifdef KESTREL_PYTHON
void write_file(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}
#endif

// The end record's fields, read back for the mutations below.
std::uint32_t get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Writes the comment's CRC-32 again after the central directory was edited, as a program
// that knows the rules but not the fields would.
void renew_comment(std::vector<std::uint8_t>& archive) {
    const std::size_t end = archive.size() - 22 - 22;
    const std::uint32_t size = get32(archive, end + 12);
    const std::uint32_t start = get32(archive, end + 16);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(crc32(&archive[start], size)));
    std::copy(hex, hex + 8, archive.end() - 8);
}

class TorrentZipTest : public ::testing::Test {
  protected:
    // Kestrel's archive of `entries` (name, bytes), saved in the test's folder.
    fs::path kestrel_zip(
        const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries,
        const std::string& name = "kestrel.zip") {
        std::vector<ZipEntrySource> sources;
        for (const auto& [entry, bytes] : entries)
            sources.push_back({entry, bytes.data(), bytes.size()});
        const fs::path zip = root_ / name;
        FileError cause;
        EXPECT_TRUE(save_torrentzip(zip.string(), sources, cause)) << cause.system_text;
        return zip;
    }

#ifdef KESTREL_PYTHON
    // The independent writer's archive of the same entries.
    fs::path reference_zip(
        const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) {
        std::string command = std::string("\"") + KESTREL_PYTHON + "\" \"" +
                              KESTREL_REFERENCE_WRITER + "\" \"" + (root_ / "python.zip").string() +
                              "\"";
        int index = 0;
        for (const auto& [entry, bytes] : entries) {
            const fs::path file = root_ / ("input-" + std::to_string(index++));
            write_file(file, bytes);
            command += " \"" + entry + "=" + file.string() + "\"";
        }
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return root_ / "python.zip";
    }
#endif

    test::TemporaryFolder folder_;
    const fs::path root_ = folder_.path();
};

// What an MD and an SMS dump hold, and names whose order differs by case: "GameB" sorts
// before "Game_Extra" by bytes, after it in lower case.
const std::vector<std::uint8_t> kMdImage = test::md_cartridge(256 * 1024, 0x1234);
const std::vector<std::uint8_t> kSmsImage = test::sms_cartridge(128 * 1024, 0x5678);

TEST_F(TorrentZipTest, OneAndTwoEntriesAreTheIndependentWritersBytes) {
#if !defined(KESTREL_PYTHON)
    GTEST_SKIP() << "no python3 on this system to write the reference archives";
#else
    const std::vector<std::vector<std::pair<std::string, std::vector<std::uint8_t>>>> cases = {
        {{"Sonic The Hedgehog (USA, Europe).md", kMdImage}},
        {{"GameB.md", kMdImage}, {"Game_Extra.sms", kSmsImage}},
        {{"empty.bin", {}}, {"EMPTY.BIN", kSmsImage}},
    };
    for (const auto& entries : cases) {
        SCOPED_TRACE(entries.front().first);
        const std::vector<std::uint8_t> ours = read_file(kestrel_zip(entries));
        const std::vector<std::uint8_t> theirs = read_file(reference_zip(entries));
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ours, theirs);
    }
#endif
}

// The archive the build machine's Python wrote of two made-up images: made here of the same
// files, it is the same, whatever the build (the Windows one's zlib is built apart).
TEST_F(TorrentZipTest, TheBuildMachinesReferenceArchiveIsMadeAgain) {
#if !defined(KESTREL_TORRENTZIP_FIXTURE)
    GTEST_SKIP() << "no python3 on the build machine wrote the reference archive";
#else
#ifdef _WIN32
    const fs::path fixture = fs::u8path(std::string("Z:") + KESTREL_TORRENTZIP_FIXTURE);
#else
    const fs::path fixture = fs::u8path(KESTREL_TORRENTZIP_FIXTURE);
#endif
    const std::vector<std::uint8_t> reference = read_file(fixture / "reference.zip");
    ASSERT_FALSE(reference.empty()) << fixture;
    const fs::path zip = kestrel_zip({{"FixtureB.md", read_file(fixture / "FixtureB.md")},
                                      {"fixture_a.sms", read_file(fixture / "fixture_a.sms")}});
    EXPECT_EQ(read_file(zip), reference);
#endif
}

TEST_F(TorrentZipTest, EntriesAreSortedByLowerCaseNameWithTheCommentOfTheirDirectory) {
    const std::vector<std::uint8_t> archive =
        read_file(kestrel_zip({{"GameB.md", kMdImage}, {"Game_Extra.sms", kSmsImage}}));
    const std::string text(archive.begin(), archive.end());
    EXPECT_LT(text.find("Game_Extra.sms"), text.find("GameB.md"));
    const TorrentZipCheck check = check_torrentzip(archive.data(), archive.size());
    EXPECT_EQ(check.fault, TorrentZipFault::None);
    EXPECT_EQ(check.entries, 2);
    EXPECT_EQ(text.substr(text.size() - 22, 14), "TORRENTZIPPED-");
}

TEST_F(TorrentZipTest, UnzipTestsTheArchiveAndGivesBackTheImages) {
#if !defined(KESTREL_UNZIP)
    GTEST_SKIP() << "no unzip on this system";
#else
    const fs::path zip = kestrel_zip({{"GameB.md", kMdImage}, {"Game_Extra.sms", kSmsImage}});
    const std::string unzip = std::string("\"") + KESTREL_UNZIP + "\" ";
    EXPECT_EQ(std::system((unzip + "-tqq \"" + zip.string() + "\"").c_str()), 0);
    EXPECT_EQ(
        std::system((unzip + "-qq \"" + zip.string() + "\" -d \"" + (root_ / "out").string() + "\"")
                        .c_str()),
        0);
    EXPECT_EQ(read_file(root_ / "out" / "GameB.md"), kMdImage);
    EXPECT_EQ(read_file(root_ / "out" / "Game_Extra.sms"), kSmsImage);
#endif
}

TEST_F(TorrentZipTest, TheSameEntriesGiveTheSameArchiveWhateverTheirOrder) {
    const std::vector<std::uint8_t> one =
        read_file(kestrel_zip({{"b.md", kMdImage}, {"A.sms", kSmsImage}}, "one.zip"));
    const std::vector<std::uint8_t> two =
        read_file(kestrel_zip({{"A.sms", kSmsImage}, {"b.md", kMdImage}}, "two.zip"));
    EXPECT_EQ(one, two);
}

TEST_F(TorrentZipTest, ANameTwiceIsRefusedAndNothingIsSaved) {
    std::vector<ZipEntrySource> sources = {{"a.md", kMdImage.data(), kMdImage.size()},
                                           {"a.md", kSmsImage.data(), kSmsImage.size()}};
    FileError cause;
    EXPECT_FALSE(save_torrentzip((root_ / "twice.zip").string(), sources, cause));
    EXPECT_FALSE(fs::exists(root_ / "twice.zip"));
}

// Offsets in a one-entry archive named "a.md" (4 bytes) and "b.md" after it: the first local
// header at 0, the central directory after the data.
struct Mutation {
    const char* what;
    void (*apply)(std::vector<std::uint8_t>& archive);
    TorrentZipFault fault;
};

std::size_t directory_of(const std::vector<std::uint8_t>& archive) {
    return get32(archive, archive.size() - 44 + 16);
}

const Mutation kMutations[] = {
    {"the comment is gone",
     [](std::vector<std::uint8_t>& a) {
         a.resize(a.size() - 22);
         a[a.size() - 2] = 0;
     },
     TorrentZipFault::NoComment},
    {"the comment's digits are in lower case",
     [](std::vector<std::uint8_t>& a) {
         for (auto i = a.size() - 8; i < a.size(); ++i)
             a[i] = static_cast<std::uint8_t>(std::tolower(a[i]));
         // A CRC-32 of digits only has no letters to lower: make one.
         a[a.size() - 1] = 'a';
     },
     TorrentZipFault::NoComment},
    {"the directory changed and the comment did not",
     [](std::vector<std::uint8_t>& a) { a[directory_of(a) + 12] ^= 1; },
     TorrentZipFault::DirectoryChanged},
    {"another time in the directory",
     [](std::vector<std::uint8_t>& a) {
         a[directory_of(a) + 12] ^= 1;
         renew_comment(a);
     },
     TorrentZipFault::Fields},
    {"external attributes",
     [](std::vector<std::uint8_t>& a) {
         a[directory_of(a) + 38] = 0x20;
         renew_comment(a);
     },
     TorrentZipFault::Fields},
    {"Zip64's version",
     [](std::vector<std::uint8_t>& a) {
         a[directory_of(a) + 6] = 45;
         renew_comment(a);
     },
     TorrentZipFault::Zip64},
    {"the local header's CRC-32 differs from the directory's",
     [](std::vector<std::uint8_t>& a) { a[14] ^= 1; }, TorrentZipFault::Layout},
    {"the first entry renamed to come after the second",
     [](std::vector<std::uint8_t>& a) {
         a[30] = 'c';
         a[directory_of(a) + 46] = 'c';
         renew_comment(a);
     },
     TorrentZipFault::Order},
};

TEST_F(TorrentZipTest, TheCheckNamesTheFirstRuleAnArchiveBreaks) {
    const std::vector<std::uint8_t> made =
        read_file(kestrel_zip({{"a.md", kMdImage}, {"b.md", kSmsImage}}));
    ASSERT_EQ(check_torrentzip(made.data(), made.size()).fault, TorrentZipFault::None);
    for (const Mutation& mutation : kMutations) {
        SCOPED_TRACE(mutation.what);
        std::vector<std::uint8_t> archive = made;
        mutation.apply(archive);
        EXPECT_EQ(check_torrentzip(archive.data(), archive.size()).fault, mutation.fault);
    }
}

TEST_F(TorrentZipTest, TruncatedArchivesAreNoneAndNeverReadPastTheirEnd) {
    const std::vector<std::uint8_t> made =
        read_file(kestrel_zip({{"a.md", kMdImage}, {"b.md", kSmsImage}}));
    for (std::size_t size = 0; size < made.size(); size += 997) {
        // A copy of just these bytes, so that a read past them is one past an allocation.
        const std::vector<std::uint8_t> cut(made.begin(), made.begin() + size);
        EXPECT_NE(check_torrentzip(cut.data(), cut.size()).fault, TorrentZipFault::None) << size;
    }
}

}  // namespace
}  // namespace kestrel
