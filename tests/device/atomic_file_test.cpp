// Saving an image all or nothing, on real files in a fresh folder: the target changes only
// at a successful commit, no temporary file outlives the writer, whatever ends it, and a
// save removes what a crash left of an earlier one.
#include "device/atomic_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#endif
#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

#ifndef _WIN32
// A file system without unnamed files, as FAT on a memory card is: the bytes then wait in a
// hidden file.
class NoUnnamedFiles final : public UnnamedFiles {
  public:
    int make(const std::string&) const override {
        errno = EOPNOTSUPP;
        return -1;
    }
};
const NoUnnamedFiles no_unnamed_files;
#endif

// A writer whose bytes wait in a hidden file, as on a file system without unnamed files.
std::unique_ptr<AtomicFile> hidden_file_writer() {
#ifdef _WIN32
    return std::make_unique<AtomicFile>();
#else
    return std::make_unique<AtomicFile>(no_unnamed_files);
#endif
}

// Every way a writer can be had here: the system's own, and one that waits in a hidden file.
std::vector<std::function<std::unique_ptr<AtomicFile>()>> writers() {
    return {[] { return std::make_unique<AtomicFile>(); }, hidden_file_writer};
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
#ifdef _WIN32
    EXPECT_EQ(entries().size(), 1u);  // the hidden temporary file, beside the target
#else
    EXPECT_EQ(entries().size(), 0u);  // an unnamed file, which a crash would take along
#endif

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
    for (const auto& writer : writers())
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "ending " << static_cast<int>(c.ending)
                                              << (c.target_exists ? ", existing" : ", new"));
            const fs::path target = folder_ / "image.bin";
            fs::remove(target);
            if (c.target_exists) {
                write_file(target, old_bytes);
            }
            auto file = writer();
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
    for (const auto& writer : writers())
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const fs::path target = folder_ / fs::u8path(name);
            auto file = writer();
            ASSERT_TRUE(file->open(text(target)));
            ASSERT_TRUE(file->write(image.data(), image.size()));
            ASSERT_TRUE(file->commit());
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

TEST_F(AtomicFileTest, OpenFailsForAMissingFolderOrAFolderTargetAndSaysSo) {
    fs::create_directory(folder_ / "roms");
    write_file(folder_ / "notes.txt", pattern(10, 1));
    const struct {
        fs::path target;
        FileErrorKind cause;
    } cases[] = {
        {folder_ / "missing" / "game.md", FileErrorKind::NoSuchFolder},
        {folder_ / "notes.txt" / "game.md", FileErrorKind::NoSuchFolder},
        {folder_ / "roms", FileErrorKind::IsAFolder},
        {folder_ / "roms" / "", FileErrorKind::IsAFolder},
    };
    for (const auto& writer : writers())
        for (const auto& c : cases) {
            SCOPED_TRACE(text(c.target));
            auto made = writer();
            AtomicFile& file = *made;
            EXPECT_FALSE(file.open(text(c.target)));
            EXPECT_EQ(file.error().kind, c.cause);
            EXPECT_FALSE(file.write("x", 1));
            EXPECT_FALSE(file.commit());
            EXPECT_EQ(file.error().kind, c.cause);  // the first failure's cause stays
            EXPECT_EQ(entries(), (std::set<std::string>{"notes.txt", "roms"}));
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
    EXPECT_EQ(file.error().kind, FileErrorKind::TooLarge);
    EXPECT_EQ(read_file(target), pattern(10, 9));
    EXPECT_EQ(entries(), std::set<std::string>{"full.md"});
}
#endif

TEST_F(AtomicFileTest, WithoutUnnamedFilesTheBytesWaitInAHiddenFileOfTheirOwnPattern) {
    const Bytes image = pattern(5000, 11);
    auto file = hidden_file_writer();
    ASSERT_TRUE(file->open(text(folder_ / "game.md")));
    ASSERT_TRUE(file->write(image.data(), image.size()));
    const std::set<std::string> waiting = entries();
    ASSERT_EQ(waiting.size(), 1u);
    const std::string hidden = *waiting.begin();
    EXPECT_EQ(hidden.rfind(".game.md.kestrel-", 0), 0u) << hidden;
    EXPECT_TRUE(is_temporary_file_name(hidden)) << hidden;
    ASSERT_TRUE(file->commit());
    EXPECT_EQ(read_file(folder_ / "game.md"), image);
    EXPECT_EQ(entries(), std::set<std::string>{"game.md"});
}

TEST_F(AtomicFileTest, ASaveRemovesOnlyOurOwnStaleTemporaryFilesThatNoOneHolds) {
    const auto stale = kStaleTemporaryAge + std::chrono::minutes(1);
    const auto fresh = kStaleTemporaryAge - std::chrono::minutes(1);
    struct Case {
        const char* name;
        std::chrono::minutes age;
        bool folder;
        bool removed;
    };
    const Case cases[] = {
        {".game.md.kestrel-AbC123", stale, false, true},
        {".Sonic (World).md.kestrel-zz9900", stale, false, true},
        {".game.md.kestrel-XyZ789", fresh, false, false},   // a save may be at work on it
        {".game.md.AbC123", stale, false, false},           // rsync's and others' pattern
        {".game.md.kestrel-AbC12", stale, false, false},    // one character short
        {".game.md.kestrel-AbC1234", stale, false, false},  // one too many
        {"game.md.kestrel-AbC123", stale, false, false},    // not hidden
        {".kestrel-AbC123", stale, false, false},           // no target name
        {".roms.kestrel-AbC123", stale, true, false},       // a folder
        {"notes.txt", stale, false, false},
    };
    for (const auto& writer : writers()) {
        std::set<std::string> kept = {"game.md", ".held.md.kestrel-Held01"};
        for (const Case& c : cases) {
            const fs::path path = folder_ / fs::u8path(c.name);
            if (c.folder) {
                fs::create_directory(path);
            } else {
                write_file(path, pattern(100, 12));
            }
            // Windows (and Wine) refuse to date a folder this way; a folder is kept at any age.
            std::error_code dated;
            fs::last_write_time(path, fs::file_time_type::clock::now() - c.age, dated);
            ASSERT_TRUE(!dated || c.folder) << c.name << ": " << dated.message();
            if (!c.removed) {
                kept.insert(c.name);
            }
        }
        // Another save at work, whose file was last written long ago: it holds it open.
        auto other = hidden_file_writer();
        ASSERT_TRUE(other->open(text(folder_ / "held.md")));
        const std::set<std::string> with_other = entries();
        fs::path held;
        for (const std::string& name : with_other) {
            if (name.rfind(".held.md.kestrel-", 0) == 0) {
                held = folder_ / fs::u8path(name);
            }
        }
        ASSERT_FALSE(held.empty());
        // On Windows the other save holds its file unshared, so it cannot be dated either
        // (it is then kept for its age as well as for being held).
        std::error_code dated;
        fs::last_write_time(held, fs::file_time_type::clock::now() - stale, dated);
#ifndef _WIN32
        ASSERT_FALSE(dated) << dated.message();
#endif
        kept.erase(".held.md.kestrel-Held01");
        kept.insert(held.filename().u8string());

        auto file = writer();
        ASSERT_TRUE(file->open(text(folder_ / "game.md")));
        ASSERT_TRUE(file->write("rom", 3));
        ASSERT_TRUE(file->commit());
        EXPECT_EQ(entries(), kept);
        other->discard();
        fs::remove_all(folder_);
        fs::create_directory(folder_);
    }
}

#ifdef __linux__
// Saves into file systems that refuse them, each mounted in a mount table of this process's
// own: a read-only one and a full one.
TEST_F(AtomicFileTest, ASaveIntoAReadOnlyOrFullFileSystemSaysWhy) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "no mount table of our own here (" << std::strerror(errno)
                     << "), so no file system can be mounted for the test";
    }
    const fs::path read_only = folder_ / "read-only";
    const fs::path full = folder_ / "full";
    fs::create_directory(read_only);
    fs::create_directory(full);
    ASSERT_EQ(mount("kestrel-test", read_only.c_str(), "tmpfs", MS_RDONLY, "size=64k"), 0)
        << std::strerror(errno);
    ASSERT_EQ(mount("kestrel-test", full.c_str(), "tmpfs", 0, "size=64k"), 0)
        << std::strerror(errno);
    const Bytes image = pattern(256 * 1024, 13);
    for (const auto& writer : writers()) {
        auto file = writer();
        EXPECT_FALSE(file->open(text(read_only / "game.md")));
        EXPECT_EQ(file->error().kind, FileErrorKind::ReadOnly);

        const bool opened = file->open(text(full / "game.md"));
        EXPECT_TRUE(opened);
        const bool written = file->write(image.data(), image.size());
        EXPECT_FALSE(written && file->commit());
        EXPECT_EQ(file->error().kind, FileErrorKind::NoSpace);
        file->discard();
        EXPECT_TRUE(fs::is_empty(full));
    }
    umount2(read_only.c_str(), MNT_DETACH);
    umount2(full.c_str(), MNT_DETACH);
}
#endif

}  // namespace
}  // namespace kestrel
