// Images in zip and 7z archives on real files, written by libarchive's own writer: a library
// of a plain image, a Zip64 zip, a 7z and a zip of two entries (one no game) is found,
// checked and counted entry by entry; hostile archives each end in their own failure, never
// in a hang, a crash or gigabytes asked of the system; an entry's name is only a name.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "catalog/dat_file.h"
#include "device/image_hashes.h"
#include "operations/library/compare_images.h"
#include "operations/library/game_collection.h"
#include "operations/library/image_library.h"
#include "operations/library/sevenzip_coders.h"
#include "operations/library/verify_collection.h"
#include "operations/saves/rom_file_game.h"
#include "tests/support/archive_builder.h"
#include "tests/support/cartridge_builder.h"
#include "tests/support/temporary_folder.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::ArchivedFile;

// Asks zlib directly instead of hash_image, so the expected CRC-32 values below do not come from
// the function whose results are compared with them.
std::uint32_t zlib_crc(const std::vector<std::uint8_t>& bytes) {
    return std::uint32_t(crc32(0, bytes.data(), uInt(bytes.size())));
}

// Eight lower-case hex digits with leading zeros, and a ninth byte for the terminator: 0x1A2B
// becomes "00001a2b".
std::string crc_text(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

// Overwrites four bytes in place, the lowest first: 0x01020304 is written as 04 03 02 01. The
// vector is not grown, so `at` + 3 must lie inside it.
void put_le32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = std::uint8_t(value >> (8 * i));
}

// The reverse of put_le32. Each byte is widened to 32 unsigned bits before its shift, because a
// plain uint8_t would be promoted to int and a shift by 24 could reach the sign bit.
std::uint32_t le32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
           std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

// Where `pattern` first occurs in `bytes` from `from` on; fails the test when it does not.
std::size_t find_bytes(const std::vector<std::uint8_t>& bytes,
                       const std::vector<std::uint8_t>& pattern, std::size_t from = 0) {
    // The search begins at `from`, but the position returned below counts from the start of
    // `bytes`, so callers can add field offsets to it directly.
    const auto at = std::search(bytes.begin() + std::ptrdiff_t(from), bytes.end(), pattern.begin(),
                                pattern.end());
    // EXPECT does not stop the test, so a missing pattern still returns a position, 0, and the
    // caller goes on to bend bytes near the front.
    EXPECT_NE(at, bytes.end()) << "pattern not in the archive";
    return at == bytes.end() ? 0 : std::size_t(at - bytes.begin());
}

// A 7z's header CRCs made right again after its header was bent: the next header's CRC-32,
// then the start header's over it.
void reseal_7z(std::vector<std::uint8_t>& bytes) {
    // A 7z begins with a 32-byte start header: its own CRC-32 at 8, the next header's offset at
    // 12, that header's size at 20 and its CRC-32 at 28. The offset counts from byte 32, hence the
    // 32 + next below.
    const std::uint64_t next = le32_at(bytes, 12) | std::uint64_t(le32_at(bytes, 16)) << 32;
    const std::uint64_t size = le32_at(bytes, 20) | std::uint64_t(le32_at(bytes, 24)) << 32;
    put_le32(bytes, 28, std::uint32_t(crc32(0, &bytes[32 + next], uInt(size))));
    // This CRC-32 covers bytes 12 to 31, which include the one just written at 28. In the other
    // order it would be stale as soon as it was stored.
    put_le32(bytes, 8, std::uint32_t(crc32(0, &bytes[12], 20)));
}

// Sets the dictionary of the 7z's first LZMA coder (flags 0x23, method 03 01 01, five
// property bytes) to `dictionary`, wherever in the plain part of the header it is listed.
void set_7z_dictionary(std::vector<std::uint8_t>& bytes, std::uint32_t dictionary) {
    // The search skips the 32 bytes of the start header, where no coder is listed.
    const std::size_t coder = find_bytes(bytes, {0x23, 0x03, 0x01, 0x01, 0x05}, 32);
    // The pattern takes coder + 0 to + 4. The first property byte, at + 5, packs the lc, lp and pb
    // settings and is kept; the dictionary size fills + 6 to + 9.
    put_le32(bytes, coder + 6, dictionary);
    reseal_7z(bytes);
}

// Gives each test a temporary folder of its own. Archives under lib are what verify_folder("lib")
// finds; files a test needs but does not want found go beside lib, directly under root_.
class ImageArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(root_ / "lib"); }

    std::string path(const std::string& name) const { return (root_ / name).u8string(); }

    // What the collection of `folder` finds, by image_name, and each one's result.
    std::map<std::string, VerifyResult> verify_folder(const std::string& folder) {
        // No files are named and no console is given, so what is found and its console rest on the
        // folder's contents alone.
        const std::vector<ImageFile> files = collect_image_files({}, {path(folder)}, std::nullopt);
        std::map<std::string, VerifyResult> results;
        // Runs without DATs. Progress events fall through the get_if and are dropped. emplace
        // keeps the first result of a name, so the map's size counts distinct image names.
        verify_collection(files, nullptr, [&](const CollectionEvent& event) {
            if (const auto* checked = std::get_if<CollectionFileChecked>(&event))
                results.emplace(image_name(checked->file), checked->result);
        });
        return results;
    }

    // Must stay declared before root_, whose initializer reads its path; members are initialized
    // in the order of their declaration.
    test::TemporaryFolder folder_;
    const fs::path root_ = folder_.path();
};

TEST_F(ImageArchiveTest, EveryImageEntryOfALibrarysArchivesIsCheckedAndCounted) {
    // The four images differ in their arguments, so a result attached to the wrong file shows in
    // its size or its CRC-32.
    const std::vector<std::uint8_t> plain = test::md_cartridge(128 * 1024, 0x11, 1);
    const std::vector<std::uint8_t> zipped = test::md_cartridge(256 * 1024, 0x22, 2);
    const std::vector<std::uint8_t> sevenzipped = test::md_cartridge(128 * 1024, 0x33, 3);
    const std::vector<std::uint8_t> sms = test::sms_cartridge(32 * 1024, 0x44, 4);
    test::write_bytes(root_ / "lib/Plain (USA).md", plain);
    test::write_archive(root_ / "lib/Zipped (USA).zip", "zip", "zip:compression=deflate,zip:zip64",
                        {{"Zipped (USA).md", zipped}});
    test::write_archive(root_ / "lib/Seven (Europe).7z", "7zip", "7zip:compression=lzma2",
                        {{"Seven (Europe).md", sevenzipped}});
    // The text file stands first in the zip, so taking an archive's first entry would not find the
    // image.
    test::write_archive(root_ / "lib/Two.zip", "zip", "zip:compression=store",
                        {{"readme.txt", {'h', 'i'}}, {"Other (Japan).sms", sms}});

    const std::vector<ImageFile> files = collect_image_files({}, {path("lib")}, std::nullopt);
    std::vector<std::string> names;
    for (const ImageFile& file : files)
        names.push_back(image_name(file));
    // The expected names use the platform's own separator, and the one that ends the folder is
    // added by hand.
    const std::string lib =
        (root_ / "lib").make_preferred().u8string() + std::string(1, fs::path::preferred_separator);
    // The order is that of the paths, not the order in which the files were written. The indexes
    // used below follow from it: 2 is the SMS image in Two.zip, 3 the Zip64 one.
    EXPECT_THAT(names, ::testing::ElementsAre(lib + "Plain (USA).md",
                                              lib + "Seven (Europe).7z \u203a Seven (Europe).md",
                                              lib + "Two.zip \u203a Other (Japan).sms",
                                              lib + "Zipped (USA).zip \u203a Zipped (USA).md"));
    // Stops here on a wrong count, since the checks below index up to files[3].
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[2].console, Console::SMS);
    // A zip's directory gives each entry's name, size and CRC-32 before it is expanded.
    ASSERT_TRUE(files[3].entry);
    EXPECT_EQ(files[3].entry->size, zipped.size());
    EXPECT_EQ(files[3].entry->crc32, zlib_crc(zipped));
    EXPECT_EQ(files[2].entry->crc32, zlib_crc(sms));

    const std::map<std::string, VerifyResult> results = verify_folder("lib");
    // Ties each listed name to the bytes that were archived under it. The pointers stay good
    // because the vectors outlive the map.
    const std::map<std::string, const std::vector<std::uint8_t>*> expected = {
        {names[0], &plain}, {names[1], &sevenzipped}, {names[2], &sms}, {names[3], &zipped}};
    for (const auto& [name, bytes] : expected) {
        // `at` throws for a name that has no result, so an entry that was found but not checked
        // fails the test as well.
        ASSERT_TRUE(results.at(name).verdict) << name;
        EXPECT_EQ(results.at(name).verdict->size, bytes->size()) << name;
        EXPECT_EQ(results.at(name).verdict->hashes.crc32, zlib_crc(*bytes)) << name;
    }

    // A DAT of the four games and one more: four had, each from its own entry.
    std::string dat =
        "<?xml version=\"1.0\"?>\n<datafile><header><name>Sega - Mega Drive - "
        "Genesis</name></header>\n";
    // Adds one game to `dat` with the size, CRC-32 and SHA-1 of `bytes`. The rom is called .md
    // even for the SMS image, whose entry ends in .sms, so that game can only be counted by its
    // contents.
    const auto game = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const ImageHashes hashes = hash_image(bytes.data(), bytes.size());
        dat += "<game name=\"" + name + "\"><rom name=\"" + name + ".md\" size=\"" +
               std::to_string(bytes.size()) + "\" crc=\"" + crc_text(zlib_crc(bytes)) +
               "\" sha1=\"" + hashes.sha1 + "\"/></game>\n";
    };
    game("Other (Japan)", sms);
    game("Plain (USA)", plain);
    game("Seven (Europe)", sevenzipped);
    game("Zipped (USA)", zipped);
    // This image goes into the DAT but is never written to lib, which is why games[4] is not had
    // while the other four are.
    game("Missing (USA)", test::md_cartridge(64 * 1024, 0x55, 5));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before read_dat_file opens it.
    std::ofstream(root_ / "md.xml") << dat << "</datafile>\n";
    DatParseResult parsed = read_dat_file(root_ / "md.xml");
    ASSERT_TRUE(std::holds_alternative<DatFile>(parsed));
    const GameCollection counted =
        count_collection({std::get<DatFile>(parsed)}, {{}, {path("lib")}});
    ASSERT_EQ(counted.dats.size(), 1u);
    EXPECT_EQ(counted.files, 4u);
    EXPECT_EQ(counted.dats[0].have, 4u);
    // Games keep the order of the calls above: 0 is Other, 1 Plain, 2 Seven, 3 Zipped and 4
    // Missing.
    EXPECT_EQ(counted.dats[0].games[2].name, "Seven (Europe)");
    EXPECT_EQ(counted.dats[0].games[2].path,
              (root_ / "lib/Seven (Europe).7z").make_preferred().u8string());
    // The path stops at the archive, and the image inside it is named apart, in `entry`.
    EXPECT_EQ(counted.dats[0].games[2].entry, "Seven (Europe).md");
    EXPECT_FALSE(counted.dats[0].games[4].have);
}

// One hostile archive: how it is made, and the failure its image entry (or the archive
// itself, when it cannot be listed) ends in.
struct HostileCase {
    // More than a label: the test looks for "7z" in this text to choose the file's extension, so a
    // 7z case must say "7z" and a zip case must not.
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they reach
    // the shared image through image().
    void (*make)(const fs::path& file);
    VerifyFailure failure;
};

const std::vector<std::uint8_t>& image() {
    // Built at the first call and kept for the whole run, so the cases and tests share one 256 KiB
    // image and may hold references to it.
    static const std::vector<std::uint8_t> bytes = test::md_cartridge(256 * 1024, 0x66, 6);
    return bytes;
}

void zip_of_image(const fs::path& file, const std::string& options) {
    test::write_archive(file, "zip", options, {{"Game.md", image()}});
}

const HostileCase kHostile[] = {
    {"a zip cut in half",
     [](const fs::path& file) {
         zip_of_image(file, "zip:compression=deflate");
         std::vector<std::uint8_t> bytes = test::file_bytes(file);
         // A zip keeps its central directory at the end, so the front half still has the entry's
         // local header but no longer the listing.
         bytes.resize(bytes.size() / 2);
         test::write_bytes(file, bytes);
     },
     VerifyFailure::ArchiveNotRead},
    {"a 7z cut short of its header",
     [](const fs::path& file) {
         test::write_archive(file, "7zip", "7zip:compression=lzma1", {{"Game.md", image()}});
         std::vector<std::uint8_t> bytes = test::file_bytes(file);
         // The writer puts the 7z's header last, so with 20 bytes gone the start header points at
         // a range that runs past the end of the file.
         bytes.resize(bytes.size() - 20);
         test::write_bytes(file, bytes);
     },
     VerifyFailure::ArchiveNotRead},
    {"no archive at all",
     [](const fs::path& file) {
         const std::string text = "a text file of another kind, named as an archive\n";
         test::write_bytes(file, {text.begin(), text.end()});
     },
     VerifyFailure::ArchiveNotRead},
    {"an encrypted zip",
     [](const fs::path& file) {
         // verify_folder has no password to give, so the entry has to be reported as encrypted and
         // not as one with a wrong CRC-32.
         test::write_archive(file, "zip", "zip:compression=deflate,zip:encryption=zipcrypt",
                             {{"Game.md", image()}}, "secret");
     },
     VerifyFailure::Encrypted},
    {"a stored entry whose byte was changed",
     [](const fs::path& file) {
         // Stored, not deflated, so that byte 1000 is a byte of the image itself. Headers and
         // lengths stay intact and only the CRC-32 can tell; a changed deflate stream might fail
         // to expand instead.
         zip_of_image(file, "zip:compression=store");
         std::vector<std::uint8_t> bytes = test::file_bytes(file);
         bytes[1000] ^= 0xFF;
         test::write_bytes(file, bytes);
     },
     VerifyFailure::EntryBadCrc},
    {"a 7z entry whose byte was changed",
     [](const fs::path& file) {
         // The copy coder leaves the image uncompressed after the 32-byte start header, so byte
         // 1000 of the file is byte 968 of the image.
         test::write_archive(file, "7zip", "7zip:compression=copy", {{"Game.md", image()}});
         std::vector<std::uint8_t> bytes = test::file_bytes(file);
         bytes[1000] ^= 0xFF;
         test::write_bytes(file, bytes);
     },
     VerifyFailure::EntryBadCrc},
    {"an entry whose size claims twice what it holds",
     [](const fs::path& file) {
         zip_of_image(file, "zip:compression=deflate");
         std::vector<std::uint8_t> bytes = test::file_bytes(file);
         // 2 x 262144 = 524288 bytes are claimed, while the deflate stream ends after 262144.
         const auto twice = std::uint32_t(2 * image().size());
         put_le32(bytes, 22, twice);  // the local header's expanded size
         // The central directory's record holds the expanded size at offset 24. Both places get
         // the same claim, so the lie shows only when the data runs out.
         put_le32(bytes, find_bytes(bytes, {'P', 'K', 1, 2}) + 24, twice);
         test::write_bytes(file, bytes);
     },
     VerifyFailure::EntryUnreadable},
    {"an entry listed larger than a cartridge",
     [](const fs::path& file) {
         // 17 MiB of zeros deflate to a small file. The listed size is true here, so the entry can
         // be turned down from the listing alone.
         test::write_archive(file, "zip", "zip:compression=deflate",
                             {{"Game.md", std::vector<std::uint8_t>(17u << 20, 0)}});
     },
     VerifyFailure::EntryTooLarge},
    {"an entry listed small that expands past any cartridge",
     [](const fs::path& file) {
         // 80 MiB of zeros whose size is then rewritten to 1 MiB in both headers. The listing
         // looks harmless, so the limit has to hold while the entry is being expanded.
         test::write_archive(file, "zip", "zip:compression=deflate",
                             {{"Game.md", std::vector<std::uint8_t>(80u << 20, 0)}});
         std::vector<std::uint8_t> bytes = test::file_bytes(file);
         put_le32(bytes, 22, 1u << 20);
         put_le32(bytes, find_bytes(bytes, {'P', 'K', 1, 2}) + 24, 1u << 20);
         test::write_bytes(file, bytes);
     },
     VerifyFailure::EntryTooLarge},
    {"a 7z whose LZMA dictionary is 4 GiB",
     [](const fs::path& file) {
         test::write_archive(file, "7zip", "7zip:compression=lzma1", {{"Game.md", image()}});
         std::vector<std::uint8_t> bytes = test::file_bytes(file);
         // The largest value the four-byte field can hold, one byte short of 4 GiB. The helper
         // also renews the header CRCs, without which the archive could be refused for those
         // before its dictionary counts.
         set_7z_dictionary(bytes, 0xFFFFFFFF);
         test::write_bytes(file, bytes);
     },
     VerifyFailure::DictionaryTooLarge},
    {"a 7z whose compressed header asks a 4 GiB dictionary",
     [](const fs::path& file) {
         // Two entries: the writer compresses the header, whose coder is listed plain.
         test::write_archive(file, "7zip", "7zip:compression=lzma1",
                             {{"Game.md", image()}, {"Other.md", image()}});
         std::vector<std::uint8_t> bytes = test::file_bytes(file);
         // The low half of the offset is enough for an archive this small.
         const std::uint64_t next = le32_at(bytes, 12);
         // A failed ASSERT leaves only this lambda. The file then stays as the writer made it, and
         // the loop still goes on to check it.
         ASSERT_EQ(bytes[32 + next], 0x17) << "the header is not compressed";
         // Starts at the next header itself, so the match is the coder that packs the header and
         // not bytes in the packed data before it.
         const std::size_t coder = find_bytes(bytes, {0x23, 0x03, 0x01, 0x01, 0x05}, 32 + next);
         put_le32(bytes, coder + 6, 0xFFFFFFFF);
         reseal_7z(bytes);
         test::write_bytes(file, bytes);
     },
     VerifyFailure::DictionaryTooLarge},
};

TEST_F(ImageArchiveTest, HostileArchivesEachEndInTheirOwnFailure) {
    for (const HostileCase& hostile : kHostile) {
        SCOPED_TRACE(hostile.what);
        // Clears the archive of the case before, so that the single result counted below belongs
        // to this one.
        fs::remove_all(root_ / "lib");
        fs::create_directories(root_ / "lib");
        // "a 7z cut short of its header" is written as hostile.7z, "no archive at all" as
        // hostile.zip.
        const bool sevenzip = std::string(hostile.what).find("7z") != std::string::npos;
        hostile.make(root_ / "lib" / (sevenzip ? "hostile.7z" : "hostile.zip"));
        const std::map<std::string, VerifyResult> results = verify_folder("lib");
        // One result is due even when the archive cannot be listed: the archive itself then stands
        // in the results with its failure.
        ASSERT_EQ(results.size(), 1u);
        EXPECT_FALSE(results.begin()->second.verdict);
        EXPECT_EQ(int(results.begin()->second.failure), int(hostile.failure));
    }
}

TEST_F(ImageArchiveTest, ASevenzipAtTheBoundIsRead) {
    // libarchive's writer at its highest level asks a 64 MiB dictionary, 7-Zip's ultra too.
    test::write_archive(root_ / "lib/Game.7z", "7zip", "7zip:compression=lzma1",
                        {{"Game.md", image()}});
    std::vector<std::uint8_t> bytes = test::file_bytes(root_ / "lib/Game.7z");
    // The bound is inclusive: a dictionary of exactly this size must still be read. Only the
    // header changes; the packed stream stays as written, and a larger dictionary expands it to
    // the same bytes.
    set_7z_dictionary(bytes, std::uint32_t(kLargestSevenzipMemory));
    test::write_bytes(root_ / "lib/Game.7z", bytes);
    const std::map<std::string, VerifyResult> results = verify_folder("lib");
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results.begin()->second.verdict);
    EXPECT_EQ(results.begin()->second.verdict->hashes.crc32, zlib_crc(image()));
}

TEST_F(ImageArchiveTest, NamesAreOnlyNamesAndNestedArchivesAreNotOpened) {
    // Made outside lib, so that the only way to find its image would be to open it inside
    // outer.zip.
    test::write_archive(root_ / "inner.zip", "zip", "zip:compression=store",
                        {{"Inner.md", image()}});
    test::write_archive(
        root_ / "lib/outer.zip", "zip", "zip:compression=deflate",
        {{"../../escaped.md", image()}, {"inner.zip", test::file_bytes(root_ / "inner.zip")}});
    const std::map<std::string, VerifyResult> results = verify_folder("lib");
    // Two entries, one result: inner.zip is neither opened nor listed as an image.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_THAT(results.begin()->first, ::testing::EndsWith("outer.zip \u203a ../../escaped.md"));
    ASSERT_TRUE(results.begin()->second.verdict);
    EXPECT_EQ(results.begin()->second.verdict->hashes.crc32, zlib_crc(image()));
    // Nothing was written beside the library, nor above it.
    EXPECT_FALSE(fs::exists(root_ / "escaped.md"));
    // Seen from lib, the first ".." leads to root_ and the second to its parent, so this is where
    // the name would land if it were used as a path.
    EXPECT_FALSE(fs::exists(root_.parent_path() / "escaped.md"));
}

TEST_F(ImageArchiveTest, TheShelfCompareAndAROMFileSeeTheImageInAZip) {
    test::write_archive(root_ / "lib/Game (USA).zip", "zip", "zip:compression=deflate",
                        {{"notes.txt", {'x'}}, {"Game (USA).md", image()}});
    const ImageHashes hashes = hash_image(image().data(), image().size());
    // Looks the image up by its size and SHA-1; the result names the zip as the path and the image
    // as the entry.
    const std::optional<ImageFile> there =
        image_file_like(path("lib"), image().size(), hashes.sha1);
    ASSERT_TRUE(there);
    EXPECT_EQ(fs::u8path(there->path), root_ / "lib/Game (USA).zip");
    ASSERT_TRUE(there->entry);
    EXPECT_EQ(there->entry->name, "Game (USA).md");
    // The SHA-1 is right and the size one byte short, so the size must match as well.
    EXPECT_FALSE(image_file_like(path("lib"), image().size() - 1, hashes.sha1));

    test::write_bytes(root_ / "plain.md", image());
    // A zip with a single image stands for that image; notes.txt beside it does not make the
    // choice unclear.
    const Comparison same =
        compare_image_files(path("lib/Game (USA).zip"), path("plain.md"), std::nullopt);
    EXPECT_FALSE(same.unreadable);
    EXPECT_EQ(same.diagnosis.differing_bytes, 0u);
    EXPECT_EQ(same.first.hashes.sha1, hashes.sha1);

    // Both entries hold the same bytes, yet the comparison still refuses to pick one: what counts
    // is the number of images, not whether they differ.
    test::write_archive(root_ / "two.zip", "zip", "zip:compression=deflate",
                        {{"a.md", image()}, {"b.md", image()}});
    const Comparison two = compare_image_files(path("two.zip"), path("plain.md"), std::nullopt);
    ASSERT_TRUE(two.unreadable);
    EXPECT_EQ(two.failure, VerifyFailure::SeveralImagesInArchive);

    const std::optional<RomFileGame> rom =
        rom_file_game(root_ / "lib/Game (USA).zip", DumpHistory{}, nullptr);
    ASSERT_TRUE(rom);
    EXPECT_EQ(rom->game.console, Console::MD);
    EXPECT_EQ(rom->game.rom_sha1, hashes.sha1);
    // As in the collection, the path recorded for the game is the zip's, while the SHA-1 above is
    // that of the image inside.
    EXPECT_EQ(fs::u8path(rom->game.rom_path), root_ / "lib/Game (USA).zip");
}

}  // namespace
}  // namespace kestrel
