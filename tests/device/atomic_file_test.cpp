// Saving an image all or nothing, on real files in a fresh folder: the target changes only
// at a successful commit, and no temporary file outlives the writer, whatever ends it.
#include "device/atomic_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

Bytes pattern(std::size_t size, int seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed) * 7) % 251);
    }
    return bytes;
}

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
}

// The path as AtomicFile takes it: the file system's bytes on POSIX, UTF-8 on Windows.
std::string text(const fs::path& path) {
    return path.u8string();
}

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::mt19937_64 random{std::random_device{}()};
        do {
            folder_ = fs::temp_directory_path() / ("kestrel-atomic-" + std::to_string(random()));
        } while (!fs::create_directory(folder_));
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Names of everything in the folder, as UTF-8.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.insert(entry.path().filename().u8string());
        }
        return names;
    }

    fs::path folder_;
};

TEST_F(AtomicFileTest, NewFileAppearsOnlyAtCommitWithExactlyTheBytes) {
    const fs::path target = folder_ / "game.md";
    const Bytes image = pattern(300000, 1);
    AtomicFile file;
    ASSERT_TRUE(file.open(text(target)));
    ASSERT_TRUE(file.write(image.data(), 100000));
    ASSERT_TRUE(file.write(image.data() + 100000, 200000));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(entries().size(), 1u);  // the temporary file, beside the target

    ASSERT_TRUE(file.commit());
    EXPECT_EQ(read_file(target), image);
    EXPECT_EQ(entries(), std::set<std::string>{"game.md"});
}

TEST_F(AtomicFileTest, EarlyFlushLeavesTheTargetAloneAndCommitTakesTheLaterBytesToo) {
    const fs::path target = folder_ / "game.md";
    const Bytes old_bytes = pattern(4000, 4);
    write_file(target, old_bytes);
    const Bytes image = pattern(300000, 5);
    AtomicFile file;
    ASSERT_TRUE(file.open(text(target)));
    ASSERT_TRUE(file.write(image.data(), 200000));
    ASSERT_TRUE(file.flush());
    EXPECT_EQ(read_file(target), old_bytes);
    ASSERT_TRUE(file.write(image.data() + 200000, 100000));
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(read_file(target), image);
    EXPECT_EQ(entries(), std::set<std::string>{"game.md"});
}

// How a writer's life ends, and whether its bytes should then be at the target.
enum class Ending { Commit, Discard, Destruction, FlushThenDestruction, FailedWrite };

TEST_F(AtomicFileTest, TargetChangesOnlyAtCommitAndNoTemporaryFileOutlivesTheWriter) {
    struct Case {
        Ending ending;
        bool target_exists;
    };
    const Case cases[] = {
        {Ending::Commit, true},
        {Ending::Commit, false},
        {Ending::Discard, true},
        {Ending::Discard, false},
        {Ending::Destruction, true},
        {Ending::Destruction, false},
        {Ending::FailedWrite, true},
        {Ending::FailedWrite, false},
        {Ending::FlushThenDestruction, true},
        {Ending::FlushThenDestruction, false},
    };
    const Bytes old_bytes = pattern(5000, 2);
    const Bytes new_bytes = pattern(7000, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ending " << static_cast<int>(c.ending)
                                          << (c.target_exists ? ", existing" : ", new"));
        const fs::path target = folder_ / "image.bin";
        fs::remove(target);
        if (c.target_exists) {
            write_file(target, old_bytes);
        }
        auto file = std::make_unique<AtomicFile>();
        ASSERT_TRUE(file->open(text(target)));
        ASSERT_TRUE(file->write(new_bytes.data(), new_bytes.size()));
        switch (c.ending) {
            case Ending::Commit:
                EXPECT_TRUE(file->commit());
                break;
            case Ending::Discard:
                file->discard();
                EXPECT_FALSE(file->commit());
                break;
            case Ending::Destruction:
                file.reset();
                break;
            case Ending::FlushThenDestruction:
                EXPECT_TRUE(file->flush());
                file.reset();
                break;
            case Ending::FailedWrite:
                // The system refuses to read from an unmapped address.
                EXPECT_FALSE(file->write(nullptr, 4096));
                EXPECT_FALSE(file->write(new_bytes.data(), new_bytes.size()));
                EXPECT_FALSE(file->flush());
                EXPECT_FALSE(file->commit());
                break;
        }
        if (c.ending == Ending::Commit) {
            EXPECT_EQ(read_file(target), new_bytes);
        } else if (c.target_exists) {
            EXPECT_EQ(read_file(target), old_bytes);
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        const bool target_there = c.ending == Ending::Commit || c.target_exists;
        EXPECT_EQ(entries(),
                  target_there ? std::set<std::string>{"image.bin"} : std::set<std::string>{});
    }
}

TEST_F(AtomicFileTest, AnyCharactersInTheName) {
    std::vector<std::string> names = {
        "Sonic the Hedgehog (World).md",
        "\xE3\x82\xBD\xE3\x83\x8B\xE3\x83\x83\xE3\x82\xAF \xC3\xA9t\xC3\xA9.md",  // ソニック été
    };
#ifndef _WIN32
    names.push_back("two\nlines.sms");
    names.push_back(std::string(255, 'x'));  // the longest name the file system allows
#endif
    const Bytes image = pattern(4096, 4);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path target = folder_ / fs::u8path(name);
        AtomicFile file;
        ASSERT_TRUE(file.open(text(target)));
        ASSERT_TRUE(file.write(image.data(), image.size()));
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(read_file(target), image);
        EXPECT_EQ(entries(), std::set<std::string>{name});
        fs::remove(target);
    }
}

TEST_F(AtomicFileTest, BareNameIsWrittenInTheWorkingFolder) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder_);
    const Bytes image = pattern(100, 5);
    AtomicFile file;
    const bool saved =
        file.open("here.md") && file.write(image.data(), image.size()) && file.commit();
    fs::current_path(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ(read_file(folder_ / "here.md"), image);
    EXPECT_EQ(entries(), std::set<std::string>{"here.md"});
}

TEST_F(AtomicFileTest, OpenFailsForAMissingFolderOrAFolderTarget) {
    fs::create_directory(folder_ / "roms");
    for (const fs::path& target :
         {folder_ / "missing" / "game.md", folder_ / "roms", folder_ / "roms" / ""}) {
        SCOPED_TRACE(text(target));
        AtomicFile file;
        EXPECT_FALSE(file.open(text(target)));
        EXPECT_FALSE(file.write("x", 1));
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(entries(), std::set<std::string>{"roms"});
        EXPECT_TRUE(fs::is_empty(folder_ / "roms"));
    }
}

TEST_F(AtomicFileTest, ManyWritesAppendInOrder) {
    // Pieces of every size from 0 to 999 bytes, then forty 128 KiB dump pieces.
    const Bytes image = pattern(999 * 1000 / 2 + 40 * 131072, 6);
    const fs::path target = folder_ / "pieces.bin";
    AtomicFile file;
    ASSERT_TRUE(file.open(text(target)));
    std::size_t offset = 0;
    for (std::size_t size = 0; size < 1000; offset += size, ++size) {
        ASSERT_TRUE(file.write(image.data() + offset, size));
    }
    for (; offset < image.size(); offset += 131072) {
        ASSERT_TRUE(file.write(image.data() + offset, 131072));
    }
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(read_file(target), image);
}

TEST_F(AtomicFileTest, OneWriterSavesOneFileAfterAnother) {
    const fs::path target = folder_ / "again.md";
    AtomicFile file;
    ASSERT_TRUE(file.open(text(folder_ / "abandoned.md")));
    ASSERT_TRUE(file.write("a", 1));
    // Opening again gives up the first file.
    for (int round = 0; round < 2; ++round) {
        const Bytes image = pattern(1000 + round, 7 + round);
        ASSERT_TRUE(file.open(text(target)));
        ASSERT_TRUE(file.write(image.data(), image.size()));
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(read_file(target), image);
    }
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(entries(), std::set<std::string>{"again.md"});
}

#ifndef _WIN32
TEST_F(AtomicFileTest, ReplacedFileKeepsItsModeAndNewFileFollowsTheUmask) {
    struct Case {
        bool target_exists;
        mode_t mode;   // of the existing target
        mode_t umask;  // of the process
        mode_t expected;
    };
    const Case cases[] = {
        {true, 0600, 022, 0600},
        {true, 0754, 077, 0754},
        {false, 0, 022, 0644},
        {false, 0, 027, 0640},
    };
    const fs::path target = folder_ / "mode.md";
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << c.mode << " umask " << c.umask);
        fs::remove(target);
        if (c.target_exists) {
            write_file(target, pattern(10, 8));
            ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        }
        const mode_t previous = umask(c.umask);
        AtomicFile file;
        const bool saved = file.open(text(target)) && file.write("rom", 3) && file.commit();
        umask(previous);
        ASSERT_TRUE(saved);
        struct stat status {};
        ASSERT_EQ(stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.expected);
    }
}

TEST_F(AtomicFileTest, WriteThatTheDiskCutsShortFailsTheSave) {
    // A file size limit acts like a disk filling up: the write that crosses it is cut short,
    // the next one is refused.
    const fs::path target = folder_ / "full.md";
    write_file(target, pattern(10, 9));
    const Bytes image = pattern(3 * 131072, 10);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = 131072 + 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    AtomicFile file;
    const bool opened = file.open(text(target));
    const bool first = file.write(image.data(), 131072);
    const bool second = file.write(image.data() + 131072, 2 * 131072);
    const bool committed = file.commit();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_TRUE(opened && first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(committed);
    EXPECT_EQ(read_file(target), pattern(10, 9));
    EXPECT_EQ(entries(), std::set<std::string>{"full.md"});
}
#endif

}  // namespace
}  // namespace kestrel
