// The hash cache on real files and a real SQLite database: a second count answers from it,
// a file changed since is read again, a cache file that is damaged, another program's or
// another version's is set aside and a new one begun, two writers at once lose nothing, and
// the shelf's look for an image already there uses it.
//
// What proves that the cache answered: a file whose bytes were changed while its size and
// time were put back, which only the cache still takes for what it held.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "catalog/dat_file.h"
#include "device/image_hashes.h"
#include "operations/library/game_collection.h"
#include "operations/library/hash_cache.h"
#include "operations/library/image_library.h"
#include "tests/support/temporary_folder.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The generator's sequence for a seed is fixed by the C++ standard, so a seed gives the same bytes
// in every run and different seeds stand for different images. Only the low byte of each number is
// kept.
std::vector<std::uint8_t> random_image(unsigned seed, std::size_t size = 64 * 1024) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// The size and all three hashes come from the image itself, so the DAT entry matches exactly these
// bytes and a changed file stops matching it.
std::string rom_xml(const std::string& name, const std::vector<std::uint8_t>& image) {
    const ImageHashes hashes = hash_image(image.data(), image.size());
    // Eight hex digits and the terminating null. The format pads with zeros: a CRC of 0x1a2b
    // becomes "00001a2b".
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(hashes.crc32));
    return "<rom name=\"" + name + "\" size=\"" + std::to_string(image.size()) + "\" crc=\"" + crc +
           "\" md5=\"" + hashes.md5 + "\" sha1=\"" + hashes.sha1 + "\"/>";
}

// Reads in binary mode, so that no line ending is translated and two results can be compared byte
// for byte. A file that cannot be opened gives an empty string.
std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `sql` on the SQLite database `file` as another program would.
void run_sql(const fs::path& file, const std::string& sql) {
    sqlite3* database = nullptr;
    // SQLite takes the path as UTF-8 and creates the database if there is none, which the foreign
    // database cases below rely on.
    ASSERT_EQ(sqlite3_open(file.u8string().c_str(), &database), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    // The message was allocated by SQLite and must go back to it; freeing null, when there was no
    // error, does nothing.
    sqlite3_free(error);
    sqlite3_close(database);
}

// A key of a file that is not there: the cache keeps what it is given.
HashCacheKey made_up_key(const std::string& path) {
    HashCacheKey key;
    key.path = path;
    // The same four values for every made-up key, so two keys differ by their path alone.
    key.file = {65536, 1'600'000'000'000'000'000, 7, 42};
    return key;
}

class HashCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The cache's own folder is left out on purpose: the first open in a test has to succeed
        // although that folder does not exist yet.
        fs::create_directories(root_ / "library");
        cache_file_ = root_ / "cache" / "hashes.sqlite";
    }

    // Writes `bytes` into the library with a time an hour ago, as a library usually is.
    fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // The shelf test compares this path as text with the one the library returns, so the
        // separators have to be the platform's own.
        const fs::path file = (root_ / "library" / name).make_preferred();
        overwrite(file, bytes);
        // A file written just now would not be kept by the cache, and the tests that expect an
        // answer from it would fail.
        fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
        return file;
    }
    // Writes other bytes into the same file (the same file number), its time left as it is.
    static void overwrite(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
        // Opening for both reading and writing does not truncate, but fails if the file is
        // missing; the second open then creates it. As nothing is truncated, bytes shorter than
        // the old content would leave its tail in place.
        std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        if (!out.is_open())
            out.open(file, std::ios::binary | std::ios::out);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // Changes the file's bytes behind the cache's back: its size and time put back.
    static void rot(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
        // The time is read first because writing moves it. The new bytes must be as many as the
        // old ones, or the size would give the change away.
        const fs::file_time_type time = fs::last_write_time(file);
        overwrite(file, bytes);
        fs::last_write_time(file, time);
    }

    // Each pair becomes a game with one ROM, named after the game. The tests give the files
    // lower-case names and swap their bytes, so a game counts as had by the content of a file.
    DatFile dat_of(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& games) {
        std::string text = "<datafile><header><name>Sega - Mega Drive - Genesis</name></header>";
        for (const auto& [name, image] : games)
            text += "<game name=\"" + name + "\">" + rom_xml(name + ".md", image) + "</game>";
        const fs::path file = root_ / "md.xml";
        // The stream is a temporary, closed at the end of this statement, so the whole text is on
        // disk before it is read back. The DAT lies outside the library folder and is not counted
        // as one of its files.
        std::ofstream(file, std::ios::binary) << text << "</datafile>";
        DatParseResult read = read_dat_file(file);
        // A fatal assertion cannot be used in a function that returns a value. If the parse
        // failed, the get below throws and ends the test.
        EXPECT_TRUE(std::holds_alternative<DatFile>(read));
        return std::get<DatFile>(std::move(read));
    }

    // One count as one program run makes it: the cache opened, used and closed.
    GameCollection count(const DatFile& dat, CacheUse use = CacheUse::Answer) {
        HashCacheOpening opening = HashCache::open(cache_file_);
        EXPECT_TRUE(opening.cache) << opening.failure;
        EXPECT_FALSE(opening.set_aside);
        GameCollection counted = count_collection({dat}, {{}, {(root_ / "library").u8string()}}, {},
                                                  nullptr, opening.cache.get(), use);
        // Asked while the cache is still open, so that an error met while reading or storing
        // hashes fails the test even if the count came out right.
        EXPECT_EQ(opening.cache->failure(), "");
        return counted;
    }

    // An unknown game name is reported as a failure of its own, since a plain false would let a
    // misspelt name pass wherever a test expects the game to be missing.
    static bool had(const GameCollection& counted, const std::string& game) {
        for (const CollectionGame& listed : counted.dats.at(0).games)
            if (listed.name == game)
                return listed.have;
        ADD_FAILURE() << game << " is no game of the DAT";
        return false;
    }

    test::TemporaryFolder folder_;
    // Initialised from the member above, so the two must stay in this order.
    const fs::path root_ = folder_.path();
    fs::path cache_file_;
};

TEST_F(HashCacheTest, ASecondCountAnswersFromTheCacheAndRehashingRefreshesIt) {
    const auto a = random_image(1), b = random_image(2), c = random_image(3);
    const DatFile dat = dat_of({{"A", a}, {"B", b}, {"C", c}});
    const fs::path a_file = write("a.md", a);
    write("b.md", b);
    write("c.md", c);

    const GameCollection first = count(dat);
    EXPECT_EQ(first.files, 3u);
    EXPECT_EQ(first.from_cache, 0u);
    EXPECT_EQ(first.dats.at(0).have, 3u);

    // No game of the DAT has the image of seed 10, so from here on A counts as had only if its old
    // hashes are used.
    rot(a_file, random_image(10));
    const GameCollection second = count(dat);
    EXPECT_EQ(second.from_cache, 3u);
    EXPECT_TRUE(had(second, "A")) << "the cache answered for a file it takes as unchanged";

    // Refresh asks the cache for nothing, yet stores what it reads. A's new bytes match no game,
    // which leaves B and C.
    const GameCollection rehashed = count(dat, CacheUse::Refresh);
    EXPECT_EQ(rehashed.from_cache, 0u);
    EXPECT_FALSE(had(rehashed, "A"));
    EXPECT_EQ(rehashed.dats.at(0).have, 2u);

    const GameCollection after = count(dat);
    // All three answers come from the cache again, and A is still missing: the entry now holds the
    // hashes of the changed bytes, not the first ones.
    EXPECT_EQ(after.from_cache, 3u);
    EXPECT_FALSE(had(after, "A")) << "the rehash refreshed the cache";
}

TEST_F(HashCacheTest, AFileChangedSinceIsReadAgain) {
    struct Change {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing and call only static
        // helpers of the fixture.
        void (*change)(const fs::path& file, const std::vector<std::uint8_t>& bytes);
    };
    const Change changes[] = {
        {"the same size, a newer time",
         [](const fs::path& file, const std::vector<std::uint8_t>& bytes) {
             const fs::file_time_type time = fs::last_write_time(file);
             overwrite(file, bytes);
             // Set explicitly, because the write itself would move the time to now, too recent for
             // the cache to keep. One second past an hour ago is still old.
             fs::last_write_time(file, time + 1s);
         }},
        {"another size, the same time",
         [](const fs::path& file, const std::vector<std::uint8_t>& bytes) {
             const fs::file_time_type time = fs::last_write_time(file);
             fs::remove(file);
             std::vector<std::uint8_t> longer = bytes;
             // Doubles the image from 65536 to 131072 bytes, the added half being zeros; the time
             // is put back below.
             longer.resize(bytes.size() * 2);
             overwrite(file, longer);
             fs::last_write_time(file, time);
         }},
        {"another file renamed over it, the same size and time",
         [](const fs::path& file, const std::vector<std::uint8_t>& bytes) {
             const fs::file_time_type time = fs::last_write_time(file);
             const fs::path other = file.string() + ".new";
             overwrite(other, bytes);
             fs::last_write_time(other, time);
             // The name, size and time are now those of the old file, so only the file's own
             // identity can tell the cache that this is another one.
             fs::rename(other, file);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        fs::remove_all(root_ / "library");
        // Each case starts with an empty cache, so that no entry of the case before can answer.
        fs::remove_all(cache_file_.parent_path());
        fs::create_directories(root_ / "library");
        const auto a = random_image(1), b = random_image(2);
        const DatFile dat = dat_of({{"A", a}, {"B", b}});
        const fs::path a_file = write("a.md", a);
        write("b.md", b);
        // Fills the cache with both files, and shows that both match before one is changed.
        ASSERT_EQ(count(dat).dats.at(0).have, 2u);

        change.change(a_file, random_image(20));
        const GameCollection counted = count(dat);
        // The one answer is for b.md, which was not touched; a.md was read and its new bytes match
        // no game.
        EXPECT_EQ(counted.from_cache, 1u);
        EXPECT_FALSE(had(counted, "A"));
        EXPECT_TRUE(had(counted, "B"));
    }
}

TEST_F(HashCacheTest, AFileWrittenWithinTheClocksStepIsNotKept) {
    const auto a = random_image(1);
    const DatFile dat = dat_of({{"A", a}});
    const fs::path file = root_ / "library" / "a.md";
    overwrite(file, a);  // now: another write within the clock's step would not show
    EXPECT_EQ(count(dat).from_cache, 0u);
    // Still nothing from the cache: the first count read the file but did not keep its hashes.
    EXPECT_EQ(count(dat).from_cache, 0u);
    fs::last_write_time(file, fs::file_time_type::clock::now() - 3s);
    // The file is now old enough, but there is no entry yet, so this count reads it and stores the
    // hashes that the next one uses.
    EXPECT_EQ(count(dat).from_cache, 0u);
    EXPECT_EQ(count(dat).from_cache, 1u);
}

TEST_F(HashCacheTest, ADamagedForeignOrOtherVersionCacheIsSetAsideAndANewOneBegun) {
    struct Case {
        const char* what;
        CacheSetAside why;
        void (*make)(const fs::path& file);
    };
    const Case cases[] = {
        {"no database at all", CacheSetAside::Damaged,
         [](const fs::path& file) {
             std::ofstream out(file, std::ios::binary);
             for (int line = 0; line < 300; ++line)
                 out << "these are not the hashes you are looking for\n";
         }},
        {"a cache whose pages were overwritten", CacheSetAside::Damaged,
         [](const fs::path& file) {
             {
                 HashCacheOpening opening = HashCache::open(file);
                 ASSERT_TRUE(opening.cache);
                 const ImageHashes hashes = hash_image("x", 1);
                 // Enough entries to make the file larger than the 8192 bytes checked below, so
                 // that there is content after the first 4096 to overwrite. The block around this
                 // closes the cache before the file is measured.
                 for (int i = 0; i < 2000; ++i)
                     opening.cache->store(made_up_key("/images/" + std::to_string(i) + ".md"),
                                          hashes, system_time_ns());
             }
             const std::uintmax_t size = fs::file_size(file);
             ASSERT_GT(size, 8192u);
             std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
             out.seekp(4096);  // the first page, the header, stays as it was
             // Exactly the rest of the file, so its size does not change: of 204800 bytes, for
             // example, 200704 are overwritten.
             const std::string garbage(static_cast<std::size_t>(size) - 4096, '\x5a');
             out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
         }},
        {"another program's database", CacheSetAside::Foreign,
         [](const fs::path& file) { run_sql(file, "CREATE TABLE notes (text TEXT);"); }},
        {"another program's marked database", CacheSetAside::Foreign,
         [](const fs::path& file) {
             run_sql(file, "PRAGMA application_id = 305419896; CREATE TABLE t (x);");
         }},
        {"a newer Kestrel's cache", CacheSetAside::Newer,
         [](const fs::path& file) {
             // The result is a temporary, so the cache is made and closed in this statement,
             // before another connection changes its version. All else in the file stays as
             // Kestrel wrote it.
             HashCache::open(file);
             // With 2 taken as newer and 0 as older, the current version is 1. If that is ever
             // raised, the number here has to rise with it.
             run_sql(file, "PRAGMA user_version = 2;");
         }},
        {"an older Kestrel's cache", CacheSetAside::Older,
         [](const fs::path& file) {
             HashCache::open(file);
             run_sql(file, "PRAGMA user_version = 0;");
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        fs::remove_all(cache_file_.parent_path());
        fs::create_directories(cache_file_.parent_path());
        test.make(cache_file_);
        // Taken before the open, to be compared with the file that was moved out of the way.
        const std::string before = file_bytes(cache_file_);

        HashCacheOpening opening = HashCache::open(cache_file_);
        ASSERT_TRUE(opening.cache) << opening.failure;
        ASSERT_EQ(opening.set_aside, test.why);
        EXPECT_EQ(opening.set_aside_as.parent_path(), cache_file_.parent_path());
        EXPECT_EQ(file_bytes(opening.set_aside_as), before) << "set aside whole, not deleted";

        // The new cache keeps what it is given, and the next program finds it.
        const HashCacheKey key = made_up_key("/images/a.md");
        const ImageHashes hashes = hash_image("abc", 3);
        opening.cache->store(key, hashes, system_time_ns());
        // Closes the cache, so that the next open has to find the entry in the file and not in
        // this connection.
        opening.cache.reset();
        HashCacheOpening again = HashCache::open(cache_file_);
        ASSERT_TRUE(again.cache) << again.failure;
        EXPECT_FALSE(again.set_aside);
        const std::optional<ImageHashes> found = again.cache->find(key);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->sha256, hashes.sha256);
    }
}

TEST_F(HashCacheTest, ACacheThatCannotBeOpenedIsNoCacheAndTheCountGoesOn) {
    std::ofstream(root_ / "a file") << "in the way";
    // Neither can become a database: the first path has a regular file where its folder should be,
    // the second is itself a folder.
    const fs::path cases[] = {root_ / "a file" / "hashes.sqlite", root_ / "library"};
    for (const fs::path& file : cases) {
        SCOPED_TRACE(file.u8string());
        const HashCacheOpening opening = HashCache::open(file);
        EXPECT_FALSE(opening.cache);
        EXPECT_NE(opening.failure, "");
    }
    const auto a = random_image(1);
    write("a.md", a);
    // A null cache is allowed: the files are read and matched all the same, and none is reported
    // as answered from the cache.
    const GameCollection counted = count_collection(
        {dat_of({{"A", a}})}, {{}, {(root_ / "library").u8string()}}, {}, nullptr, nullptr);
    EXPECT_EQ(counted.dats.at(0).have, 1u);
    EXPECT_EQ(counted.from_cache, 0u);
}

TEST_F(HashCacheTest, TwoWritersAtOnceLoseNothing) {
    // Each writer a connection of its own, as two programs have; both start together.
    constexpr int kEach = 3000;
    std::atomic<int> ready{0};
    const auto writer = [&](const std::string& name, std::string& failure) {
        HashCacheOpening opening = HashCache::open(cache_file_);
        // Counted before the check for failure: if this open failed without counting, the other
        // writer would wait in its loop forever.
        ++ready;
        if (!opening.cache) {
            failure = opening.failure;
            return;
        }
        while (ready.load() < 2)
            std::this_thread::yield();
        const ImageHashes hashes = hash_image(name.data(), name.size());
        for (int i = 0; i < kEach; ++i)
            opening.cache->store(made_up_key("/" + name + "/" + std::to_string(i) + ".md"), hashes,
                                 system_time_ns());
        // Writes out what is still pending, so that the failure read next covers every entry of
        // this writer.
        opening.cache->flush();
        failure = opening.cache->failure();
    };
    // The file is made before: two programs that make it at once are another case, below.
    HashCache::open(cache_file_);
    // Any text but an empty one fails the checks below, so a writer that never reported cannot
    // pass for one that succeeded.
    std::string first_failure = "not run", second_failure = "not run";
    // A thread copies its arguments, so the string is passed by reference wrapper; it outlives the
    // thread, which is joined below.
    std::thread first(writer, "first", std::ref(first_failure));
    std::thread second(writer, "second", std::ref(second_failure));
    first.join();
    second.join();
    EXPECT_EQ(first_failure, "");
    EXPECT_EQ(second_failure, "");

    HashCacheOpening opening = HashCache::open(cache_file_);
    ASSERT_TRUE(opening.cache);
    for (const std::string name : {"first", "second"}) {
        // Each writer stored the hashes of its own name, so an entry that ended up under the
        // other's key would show.
        const ImageHashes hashes = hash_image(name.data(), name.size());
        // A sample is enough: i takes the values 0, 97, 194 and so on up to 2910, which makes 31
        // entries of each writer.
        for (int i = 0; i < kEach; i += 97) {
            const std::optional<ImageHashes> found =
                opening.cache->find(made_up_key("/" + name + "/" + std::to_string(i) + ".md"));
            ASSERT_TRUE(found) << name << " " << i;
            EXPECT_EQ(found->sha1, hashes.sha1);
        }
    }
}

TEST_F(HashCacheTest, TwoProgramsMakingTheCacheAtOnceBothUseIt) {
    // How the two threads interleave differs from run to run, so the race is run several times,
    // each time with no cache folder.
    for (int round = 0; round < 5; ++round) {
        fs::remove_all(cache_file_.parent_path());
        std::string failures[2];
        std::thread makers[2];
        for (int i = 0; i < 2; ++i)
            makers[i] = std::thread([&, i] {
                // The index is captured by value because the loop goes on changing it. Each thread
                // writes only its own string, so no lock is needed.
                HashCacheOpening opening = HashCache::open(cache_file_);
                failures[i] = opening.cache       ? ""
                              : opening.set_aside ? "set aside"
                                                  : opening.failure;
            });
        for (std::thread& maker : makers)
            maker.join();
        EXPECT_EQ(failures[0], "") << "round " << round;
        EXPECT_EQ(failures[1], "") << "round " << round;
    }
}

TEST_F(HashCacheTest, TheShelfKnowsTheImagesThereFromTheCache) {
    const auto a = random_image(1);
    const fs::path file = write("a.md", a);
    const std::string sha1 = hash_image(a.data(), a.size()).sha1;
    const std::string folder = (root_ / "library").u8string();
    HashCacheOpening opening = HashCache::open(cache_file_);
    ASSERT_TRUE(opening.cache);

    // Turns no image into an empty path, so that each look can be compared with a string.
    const auto found = [](const std::optional<ImageFile>& image) {
        return image ? image->path : std::string();
    };
    // The cache is still empty, so this look has to read the file, and leaves its hashes in the
    // cache for the next one.
    EXPECT_EQ(found(image_file_like(folder, a.size(), sha1, {}, opening.cache.get())),
              file.u8string());
    opening.cache->flush();
    rot(file, random_image(2));
    EXPECT_EQ(found(image_file_like(folder, a.size(), sha1, {}, opening.cache.get())),
              file.u8string())
        << "the cache answered";
    // The same look without a cache reads the file, which now holds the image of seed 2. This
    // shows that the match just before could not have come from the bytes on disk.
    EXPECT_EQ(found(image_file_like(folder, a.size(), sha1)), "") << "read, the bytes are not a's";
}

}  // namespace
}  // namespace kestrel
