// Checking a folder of image files on several threads: which files are found, each file's
// outcome and hashes, the order of the results, the progress and the summary; files that
// cannot be read (gone, a FIFO, empty) are counted and never hold the run up.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "cartridge/md_checksum.h"
#include "catalog/sms_catalog.h"
#include "device/image_hashes.h"
#include "operations/library/verify_collection.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/support/cartridge_builder.h"
#include "tests/support/key_window.h"
#include "tests/support/temporary_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::Pair;

// The DAT below is written with eight digits for each CRC-32, leading zeros kept: 0xFF gives
// "000000ff".
std::string crc_text(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

// An MD image whose header states its checksum rightly.
std::vector<std::uint8_t> md_with_checksum(std::size_t size) {
    std::vector<std::uint8_t> image = test::md_image(size);
    // The header's checksum field is big-endian at 0x18E. The sum covers the words from 0x200 on,
    // so storing it does not change what it was computed over.
    test::put_be16(image, 0x18E, md_checksum(image.data(), image.size()));
    return image;
}

// The first SMS catalogue entry's cartridge: its key window and its whole image's CRC-32.
std::vector<std::uint8_t> catalogued_sms() {
    const SmsCatalogEntry& entry = sms_catalog[0];
    std::vector<std::uint8_t> image = test::sms_cartridge(entry.size, entry.key_crc);
    // Comes last, because any byte changed afterwards would spoil the CRC-32 of the whole image.
    // The key window made above has to survive it, since the catalogue entry needs both.
    test::forge_crc32(image.data(), image.size(), entry.image_crc);
    return image;
}

// Gives each test an empty temporary folder and the means to fill it with images and a DAT.
class VerifyCollectionTest : public ::testing::Test {
  protected:
    // Writes `bytes` under the root, making the folders of `name` as needed, and returns the full
    // path. Empty bytes leave a file of zero length, which the empty.sms case relies on.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path file = root_ / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }

    // A DAT that lists `listed` and whose entry `conflicting` has the CRC-32 of the forged
    // image but another SHA-1.
    DatLibrary dats(const std::vector<std::uint8_t>& listed,
                    const std::vector<std::uint8_t>& real) {
        const ImageHashes a = hash_image(listed.data(), listed.size());
        const ImageHashes b = hash_image(real.data(), real.size());
        const fs::path dat = root_ / "set.dat";
        // The file is closed at the end of this statement, before load reads it. It lies in the
        // folder that the test searches, but .dat is no image extension, so it does not appear
        // among the files found.
        std::ofstream(dat) << "clrmamepro ( name \"Sega - Mega Drive\" version 9 )\n"
                           << "game ( name \"Listed\" rom ( name listed.md size " << listed.size()
                           << " crc " << crc_text(a.crc32) << " sha1 " << a.sha1 << " ) )\n"
                           << "game ( name \"Real\" rom ( name real.md size " << real.size()
                           << " crc " << crc_text(b.crc32) << " sha1 " << b.sha1 << " ) )\n";
        DatLibrary library;
        // The folder named here does not exist, so the library holds this one DAT and nothing
        // else.
        library.load(root_ / "no-folder", {dat});
        EXPECT_EQ(library.dats().size(), 1u);
        return library;
    }

    // Declared before root_, which is initialized from it.
    test::TemporaryFolder folder_;
    const fs::path root_ = folder_.path();
};

// All that one run reported, for checks after it has ended. The two maps go by the bare file name,
// so the files of a test need different names even when they lie in different folders.
struct Checked {
    CollectionSummary summary;
    std::vector<std::string> paths;  // in the order reported
    std::map<std::string, VerifyOutcome> outcomes;
    std::map<std::string, VerifyResult> results;
    std::vector<CollectionProgress> progress;
    // Starts true and is only ever and-ed, so a single event on another thread leaves it false for
    // good.
    bool on_caller_thread = true;
};

// Runs verify_collection and records its events without a lock. That works only because events
// arrive on the calling thread, which on_caller_thread checks.
Checked verify(const std::vector<ImageFile>& files, const DatLibrary* dats, unsigned threads) {
    Checked run;
    const std::thread::id caller = std::this_thread::get_id();
    run.summary = verify_collection(
        files, dats,
        [&](const CollectionEvent& event) {
            run.on_caller_thread = run.on_caller_thread && std::this_thread::get_id() == caller;
            if (const auto* progress = std::get_if<CollectionProgress>(&event)) {
                run.progress.push_back(*progress);
                return;
            }
            const auto& checked = std::get<CollectionFileChecked>(event);
            // paths grows by one with each result, so this demands the indexes 0, 1, 2 and so on
            // without a gap, however the threads finish.
            EXPECT_EQ(checked.index, run.paths.size());
            const std::string name = fs::u8path(checked.file.path).filename().u8string();
            run.paths.push_back(checked.file.path);
            run.outcomes[name] = checked.outcome;
            run.results[name] = checked.result;
        },
        threads);
    return run;
}

TEST_F(VerifyCollectionTest, AFolderTreeIsCheckedInPathOrderOnAnyNumberOfThreads) {
    const auto listed = test::patterned_bytes(96 * 1024, 1);
    const auto real = test::patterned_bytes(64 * 1024, 2);
    auto forged = test::patterned_bytes(64 * 1024, 3);
    // forged and real are both 64 KiB and now share a CRC-32, but not their contents. Against the
    // DAT's "Real" entry the CRC-32 agrees and the SHA-1 does not, which is the conflict expected
    // below.
    test::forge_crc32(forged.data(), forged.size(), hash_image(real.data(), real.size()).crc32);
    const auto summed = md_with_checksum(128 * 1024);
    write("md/listed.bin", listed);
    write("md/hacks/old/forged.gen", forged);
    write("md/Summed.MD", summed);
    write("md/unknown.md", test::patterned_bytes(32 * 1024, 4));
    write("md/readme.txt", {'h', 'i'});
    write("sms/catalogued.sms", catalogued_sms());
    write("sms/empty.sms", {});
    const DatLibrary library = dats(listed, real);

    const std::vector<ImageFile> files = collect_image_files({}, {root_.string()}, std::nullopt);
    std::vector<std::string> found;
    for (const ImageFile& file : files)
        found.push_back(fs::u8path(file.path).lexically_relative(root_).generic_u8string());
    // Upper case sorts before lower, so Summed.MD leads its folder, and "hacks/..." comes before
    // "listed.bin" by plain comparison. readme.txt is left out, while the empty file is kept so
    // that it can be reported.
    EXPECT_THAT(found, ElementsAre("md/Summed.MD", "md/hacks/old/forged.gen", "md/listed.bin",
                                   "md/unknown.md", "sms/catalogued.sms", "sms/empty.sms"));
    EXPECT_EQ(files[4].console, Console::SMS);
    EXPECT_EQ(files[0].console, Console::MD);
    EXPECT_EQ(files[0].size, summed.size());

    // One thread, two, and seven, which is more than the six files there are.
    for (unsigned threads : {1u, 2u, 7u}) {
        SCOPED_TRACE(threads);
        const Checked run = verify(files, &library, threads);
        EXPECT_TRUE(run.on_caller_thread);
        std::vector<std::string> order;
        for (const ImageFile& file : files)
            order.push_back(file.path);
        EXPECT_EQ(run.paths, order);
        // Ordered by name, as a map is, not by report. Summed.MD is vouched for by the checksum in
        // its header, catalogued.sms by its catalogue entry; unknown.md has neither and is not in
        // the DAT.
        EXPECT_THAT(run.outcomes, ElementsAre(Pair("Summed.MD", VerifyOutcome::Vouched),
                                              Pair("catalogued.sms", VerifyOutcome::Vouched),
                                              Pair("empty.sms", VerifyOutcome::Unreadable),
                                              Pair("forged.gen", VerifyOutcome::Conflict),
                                              Pair("listed.bin", VerifyOutcome::DatVerified),
                                              Pair("unknown.md", VerifyOutcome::Nothing)));
        // The outcomes add up to the files: 1 + 2 + 1 + 1 + 1 = 6, the unreadable one included.
        EXPECT_EQ(run.summary.files, 6u);
        EXPECT_EQ(run.summary.dat_verified, 1u);
        EXPECT_EQ(run.summary.vouched, 2u);
        EXPECT_EQ(run.summary.nothing, 1u);
        EXPECT_EQ(run.summary.conflicts, 1u);
        EXPECT_EQ(run.summary.unreadable, 1u);
        EXPECT_FALSE(run.summary.all_vouched());

        // The two halves of the hashes, done on threads of their own, are the whole's.
        const ImageHashes& hashes = run.results.at("listed.bin").verdict->hashes;
        // Computed here in one go over the same bytes, to hold against what the run put together.
        const ImageHashes expected = hash_image(listed.data(), listed.size());
        EXPECT_EQ(hashes.crc32, expected.crc32);
        EXPECT_EQ(hashes.md5, expected.md5);
        EXPECT_EQ(hashes.sha1, expected.sha1);
        EXPECT_EQ(hashes.sha256, expected.sha256);
        EXPECT_EQ(run.results.at("listed.bin").verdict->dat->game, "Listed");
        // The file's own name plays no part: the conflict names the game whose CRC-32 it shares.
        EXPECT_EQ(run.results.at("forged.gen").verdict->conflicts.at(0).game, "Real");
        EXPECT_EQ(run.results.at("Summed.MD").verdict->title, "KESTREL TEST CARTRIDGE");
        EXPECT_EQ(run.results.at("empty.sms").failure, VerifyFailure::Empty);

        // The progress starts at nothing, never goes back, and ends with every file.
        ASSERT_GE(run.progress.size(), 2u);
        EXPECT_EQ(run.progress.front().files_done, 0u);
        for (std::size_t i = 1; i < run.progress.size(); ++i) {
            // Equal neighbours are allowed: bytes may advance while no further file is finished,
            // and an empty file adds no bytes.
            EXPECT_GE(run.progress[i].files_done, run.progress[i - 1].files_done);
            EXPECT_GE(run.progress[i].bytes_done, run.progress[i - 1].bytes_done);
        }
        const CollectionProgress& last = run.progress.back();
        EXPECT_EQ(last.files_done, 6u);
        // The bytes reach their total although one file could not be checked, so a progress bar
        // fills to its end.
        EXPECT_EQ(last.bytes_done, last.bytes);
    }
}

TEST_F(VerifyCollectionTest, NamedFilesJoinTheFoldersSortedAndOnceAndConsoleOverrides) {
    // This file is both named and inside folder a, which is searched too. It must come out once,
    // so two files are expected and not three.
    const std::string summed = write("a/summed.md", md_with_checksum(64 * 1024));
    write("b/other.sms", test::patterned_bytes(16 * 1024, 5));
    const std::vector<ImageFile> files =
        collect_image_files({{summed, Console::MD, 0, std::nullopt, std::nullopt, std::nullopt}},
                            {(root_ / "b").string(), (root_ / "a").string()}, Console::SMS);
    ASSERT_EQ(files.size(), 2u);
    // Folder b was given before a, so this order comes from sorting and not from the arguments.
    EXPECT_EQ(files[0].path, summed);
    EXPECT_EQ(files[0].console, Console::MD);  // as named
    // The console given for the whole call applies to what the folders yield; the named file keeps
    // its own.
    EXPECT_EQ(files[1].console, Console::SMS);
    EXPECT_EQ(files[1].path, (root_ / "b" / "other.sms").string());
    // A folder that does not exist yields one entry that carries a failure, not an empty list that
    // would pass for nothing to check.
    EXPECT_TRUE(collect_image_files({}, {(root_ / "none").string()}, std::nullopt)
                    .at(0)
                    .failure.has_value());
}

TEST(ConsoleOfExtension, KnownExtensionsInAnyCase) {
    EXPECT_EQ(console_of_extension("x/game.md"), Console::MD);
    EXPECT_EQ(console_of_extension("game.GEN"), Console::MD);
    EXPECT_EQ(console_of_extension("game.Bin"), Console::MD);
    EXPECT_EQ(console_of_extension("game.sms"), Console::SMS);
    // Only a whole extension counts: "smd" ends in "md" but is not known.
    EXPECT_EQ(console_of_extension("game.smd"), std::nullopt);
    // The dot belongs to the folder, so the file has no extension.
    EXPECT_EQ(console_of_extension("md.d/game"), std::nullopt);
    // std::filesystem's extension() gives nothing for a name that is only a leading dot and
    // letters, yet this one has to count as .md.
    EXPECT_EQ(console_of_extension(".md"), Console::MD);
}

#ifndef _WIN32
// A link that leads nowhere and a FIFO no one writes to are counted as unreadable, and the
// run ends; a link to a folder is not followed, so nothing is found twice.
TEST_F(VerifyCollectionTest, UnreadableFilesAreCountedAndAFifoNeverBlocks) {
    write("set/summed.md", md_with_checksum(64 * 1024));
    fs::create_symlink(root_ / "set" / "gone.bin", root_ / "set" / "dangling.md");
    const fs::path fifo = root_ / "set" / "deep" / "pipe.sms";
    fs::create_directories(fifo.parent_path());
    // Opening a FIFO to read normally blocks until someone opens it to write, and no one does
    // here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The link points at the folder that holds it, so following it would find summed.md again at
    // every level.
    fs::create_directory_symlink(root_ / "set", root_ / "set" / "loop");

    // Runs on a thread of its own, so that the test can give up waiting after 20 seconds instead
    // of hanging with it.
    auto checked = std::async(std::launch::async, [&] {
        return verify(collect_image_files({}, {(root_ / "set").string()}, std::nullopt), nullptr,
                      2);
    });
    if (checked.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Lets a reader that waits for a writer go, so that the test ends.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK the open fails when no reader has the FIFO open, so there may be nothing
        // to close. Releasing the reader matters because the future of std::async waits in its
        // destructor for the task to end.
        if (writer >= 0)
            ::close(writer);
        FAIL() << "verify waits on the FIFO";
    }
    const Checked run = checked.get();
    EXPECT_THAT(run.outcomes, ElementsAre(Pair("dangling.md", VerifyOutcome::Unreadable),
                                          Pair("pipe.sms", VerifyOutcome::Unreadable),
                                          Pair("summed.md", VerifyOutcome::Vouched)));
    // The two failures are told apart: a link without a target is missing, while the FIFO exists
    // but is not a regular file.
    EXPECT_EQ(run.results.at("dangling.md").failure, VerifyFailure::Missing);
    EXPECT_EQ(run.results.at("pipe.sms").failure, VerifyFailure::NotAFile);
    EXPECT_EQ(run.summary.unreadable, 2u);
    EXPECT_EQ(run.summary.vouched, 1u);
}
#endif

TEST(VerifyCollection, NothingToCheckVouchesForNothing) {
    // No files, no DATs and a thread count of 0: the run must still return a summary.
    const Checked run = verify({}, nullptr, 0);
    EXPECT_EQ(run.summary.files, 0u);
    // An empty run does not pass as all vouched, although no file failed.
    EXPECT_FALSE(run.summary.all_vouched());
    EXPECT_THAT(run.paths, ::testing::IsEmpty());
}

}  // namespace
}  // namespace kestrel
