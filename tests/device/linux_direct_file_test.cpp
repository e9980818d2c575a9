// The Linux file channel on real files, in folders on the file systems at hand (ext4 under
// /var/tmp and the build folder, tmpfs under /dev/shm on most systems): reads at any offset,
// length and buffer alignment deliver the file's bytes, and writes land whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/linux_direct_file.h"
#include "tests/device/linux_test_support.h"

namespace kestrel {
namespace {

// 307323 bytes make 75 whole blocks of 4096 and 123 bytes more, so a read that reaches the end
// always comes back short of a block.
constexpr std::size_t kFileSize = 300 * 1024 + 123;  // ends off every block boundary
// Fills the buffers before a read, so a byte written outside the requested range shows up as a
// changed canary.
constexpr std::uint8_t kCanary = 0xA5;

// Memory from posix_memalign has to go back through free; the default deleter of unique_ptr would
// call delete on it.
struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

// A 4096-aligned buffer of size bytes filled with the canary.
std::unique_ptr<std::uint8_t, FreeDeleter> aligned_buffer(std::size_t size) {
    void* memory = nullptr;
    // posix_memalign reports failure by its return value, and the caller then gets an empty
    // pointer.
    if (posix_memalign(&memory, 4096, size) != 0) {
        return nullptr;
    }
    std::memset(memory, kCanary, size);
    return std::unique_ptr<std::uint8_t, FreeDeleter>(static_cast<std::uint8_t*>(memory));
}

// Each test runs once per folder of the suite below, on a fresh DUMP.ROM of kFileSize bytes whose
// expected content stays in content_.
class DirectFile : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        folder_ = std::make_unique<test::TempFolder>(GetParam());
        if (!folder_->ok()) {
            // A skip in SetUp keeps the test body from running, so a system without this folder
            // does not fail. TearDown still runs.
            GTEST_SKIP() << "cannot make a folder under " << GetParam();
        }
        content_ = test::pattern_bytes(kFileSize);
        path_ = *folder_ / "DUMP.ROM";
        test::write_file(path_, content_);
    }
    void TearDown() override { folder_.reset(); }

    std::unique_ptr<test::TempFolder> folder_;
    std::vector<std::uint8_t> content_;
    std::string path_;
};

// One read of the file. The misalignment is counted from a 4096 boundary, so 512 gives a buffer
// that suits 512-byte blocks but not 4096-byte ones.
struct ReadCase {
    const char* name;
    std::uint32_t offset;
    std::uint32_t length;
    std::size_t misalignment;  // of the caller's buffer
};

TEST_P(DirectFile, ReadsDeliverTheFileBytesAtAnyOffsetLengthAndBuffer) {
    const std::uint32_t end = kFileSize;
    // Rounds down to a whole KiB: 307323 / 1024 is 300, giving 307200, which leaves 123 bytes for
    // the read that starts there.
    const std::uint32_t last_kib = end / 1024 * 1024;
    const ReadCase cases[] = {
        {"128 KiB piece at 0", 0, 131072, 0},
        {"128 KiB piece at 128 KiB", 131072, 131072, 0},
        {"bounce read at 1024", 1024, 2048, 0},
        {"status read at 0x8000", 0x8000, 2048, 0},
        {"aligned read into an odd buffer", 4096, 8192, 1},
        {"aligned read into a 512-aligned buffer", 8192, 16384, 512},
        {"length off the block size", 0, 1023, 0},
        {"offset off the block size", 1025, 1023, 0},
        {"odd offset, length and buffer", 70001, 5003, 3},
        {"piece running past the end", last_kib, 131072, 0},
        {"unaligned read running past the end", end - 100, 2048, 7},
        {"at the end", end, 2048, 0},
        {"past the end", end + 4096, 2048, 0},
        {"nothing asked", 4096, 0, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The end is tested first because the subtraction is unsigned: at end + 4096 it would wrap
        // to a huge number. From last_kib, min(131072, 123) expects 123 bytes; from end - 100,
        // min(2048, 100) expects 100.
        const std::uint32_t expected = c.offset >= end ? 0 : std::min(c.length, end - c.offset);
        // The 64 bytes after the request stay canary and are checked below. They also give the
        // case that asks for nothing a real buffer.
        auto memory = aligned_buffer(c.misalignment + c.length + 64);
        std::uint8_t* buffer = memory.get() + c.misalignment;

        // Opened anew for each case, so neither the position nor a change of read mode carries
        // over from the case before.
        auto file = DeviceFile::open_uncached_read(path_.c_str());
        ASSERT_NE(file, nullptr);
        file->seek(c.offset);
        // No case expects 12345, so a read that leaves the count unset is caught, also where 0 is
        // expected.
        std::uint32_t count = 12345;
        // Reading at or past the end is a success with a count of 0, not an error.
        EXPECT_TRUE(file->read(buffer, c.length, &count));
        file.reset();

        // Fatal on a mismatch, because the count bounds the comparison that follows.
        ASSERT_EQ(count, expected);
        EXPECT_TRUE(std::equal(buffer, buffer + count, content_.begin() + c.offset));
        // Nothing lands past what was asked for, not even from an aligned bounce span.
        EXPECT_TRUE(std::all_of(buffer + c.length, buffer + c.length + 64,
                                [](std::uint8_t b) { return b == kCanary; }));
    }
}

// Two reads without a seek between them. The second must start where the delivered bytes ended, at
// 1000 in the unaligned case, and not at the end of a larger aligned span fetched to serve the
// first.
TEST_P(DirectFile, ReadsMoveThePositionPastTheBytesDelivered) {
    const struct {
        const char* name;
        std::uint32_t first;
        std::uint32_t second;
        std::size_t misalignment;
    } cases[] = {
        {"aligned pieces", 4096, 8192, 0},
        {"unaligned pieces through the bounce", 1000, 3000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto memory = aligned_buffer(c.misalignment + c.first + c.second);
        std::uint8_t* buffer = memory.get() + c.misalignment;
        auto file = DeviceFile::open_uncached_read(path_.c_str());
        ASSERT_NE(file, nullptr);
        std::uint32_t count = 0;
        ASSERT_TRUE(file->read(buffer, c.first, &count));
        ASSERT_EQ(count, c.first);
        ASSERT_TRUE(file->read(buffer + c.first, c.second, &count));
        ASSERT_EQ(count, c.second);
        file.reset();
        // Both pieces are compared as one run from the start of the file, so a gap or an overlap
        // where they meet shows.
        EXPECT_TRUE(std::equal(buffer, buffer + c.first + c.second, content_.begin()));
    }
}

TEST_P(DirectFile, KeepsBypassingTheCacheWhereTheFileSystemAllowsIt) {
    // Ask the file system directly whether it serves an aligned O_DIRECT read.
    auto probe_buffer = aligned_buffer(4096);
    ASSERT_NE(probe_buffer, nullptr);
    const int probe = open(path_.c_str(), O_RDONLY | O_DIRECT);
    // A file system may refuse O_DIRECT at the open or only at the read; either counts as not
    // working. Buffer, length and offset are all multiples of 4096, so alignment up to that size
    // cannot be the cause.
    const bool direct_works = probe >= 0 && pread(probe, probe_buffer.get(), 4096, 0) == 4096;
    if (probe >= 0) {
        ::close(probe);
    }
    if (!direct_works) {
        GTEST_SKIP() << GetParam()
                     << " serves no O_DIRECT reads; the channel reads through the cache";
    }

    auto memory = aligned_buffer(131072);
    auto file = DeviceFile::open_uncached_read(path_.c_str());
    ASSERT_NE(file, nullptr);
    std::uint32_t count = 0;
    ASSERT_TRUE(file->read(memory.get(), 131072, &count));
    // An unaligned request after an aligned one must not switch the channel to cached reads, which
    // is why uncached() is asked only after both.
    ASSERT_TRUE(file->read(memory.get() + 1, 1000, &count));
    EXPECT_TRUE(file->uncached());
}

TEST_P(DirectFile, CreateTruncatesAndWritesTheWholeRequest) {
    const std::vector<std::uint8_t> block = test::pattern_bytes(512, 0x5A);
    auto file = DeviceFile::create_for_write(path_.c_str());  // replaces the longer ROM file
    ASSERT_NE(file, nullptr);
    std::uint32_t count = 0;
    EXPECT_TRUE(file->write(block.data(), 256, &count));
    EXPECT_EQ(count, 256u);
    EXPECT_TRUE(file->write(block.data() + 256, 256, &count));  // after the first half
    EXPECT_EQ(count, 256u);
    file.reset();
    // Equality with the 512 bytes proves the truncation as well: any tail of the 307323-byte file
    // would make the result longer.
    EXPECT_EQ(test::read_file(path_), block);

    auto empty = DeviceFile::create_for_write(path_.c_str());
    ASSERT_NE(empty, nullptr);
    // Writing nothing succeeds with a count of 0, and the file stays as empty as the create left
    // it.
    EXPECT_TRUE(empty->write(block.data(), 0, &count));
    EXPECT_EQ(count, 0u);
    empty.reset();
    EXPECT_TRUE(test::read_file(path_).empty());
}

TEST_P(DirectFile, MissingFilesAndFoldersFail) {
    EXPECT_EQ(DeviceFile::open_uncached_read((*folder_ / "K-DRIVER.DMP").c_str()), nullptr);
    // Creating makes the file but not its folder, and "gone" does not exist.
    EXPECT_EQ(DeviceFile::create_for_write((*folder_ / "gone/CMD.CMD").c_str()), nullptr);
}

TEST_P(DirectFile, WritingAFileOpenForReadingFails) {
    auto file = DeviceFile::open_uncached_read(path_.c_str());
    ASSERT_NE(file, nullptr);
    // Starts away from 0, so the check below proves that a failed write sets the count itself.
    std::uint32_t count = 99;
    EXPECT_FALSE(file->write(content_.data(), 512, &count));
    EXPECT_EQ(count, 0u);
    file.reset();
    EXPECT_EQ(test::read_file(path_), content_);
}

INSTANTIATE_TEST_SUITE_P(Folders, DirectFile,
                         ::testing::Values("/tmp", "/var/tmp", "/dev/shm", KESTREL_LINUX_BUILD_DIR),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "/var/tmp" becomes "_var_tmp". Names must also stay unique: two
                             // folders that differ only in punctuation would clash.
                             std::string name;
                             for (const char* c = info.param; *c; ++c) {
                                 // isalnum is undefined for negative values, which a plain char
                                 // can hold, hence the cast.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

TEST(DirectFileFallback, FilesThatRefuseODirectAreReadThroughTheCache) {
    // procfs takes no O_DIRECT opens; its files stay the same for the life of the system.
    const std::string path = "/proc/version";
    const std::vector<std::uint8_t> content = test::read_file(path);
    // Leaves room for the partial read below, which takes bytes 5 to 14.
    ASSERT_GT(content.size(), 20u);

    auto file = DeviceFile::open_uncached_read(path.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->uncached());
    std::vector<std::uint8_t> whole(4096, kCanary);
    std::uint32_t count = 0;
    ASSERT_TRUE(file->read(whole.data(), 4096, &count));
    // procfs reports a size of 0 for such files, so the count has to come from what the read
    // delivers and not from the file's stated size.
    ASSERT_EQ(count, content.size());
    EXPECT_TRUE(std::equal(content.begin(), content.end(), whole.begin()));

    std::uint8_t part[10];
    // The read above reached the end; the seek is absolute and takes the position back to byte 5.
    file->seek(5);
    ASSERT_TRUE(file->read(part, sizeof part, &count));
    ASSERT_EQ(count, sizeof part);
    EXPECT_TRUE(std::equal(part, part + sizeof part, content.begin() + 5));
}

TEST(DirectIoAlignment, IsAPowerOfTwoTheKernelCanUse) {
    test::TempFolder folder("/var/tmp");
    ASSERT_TRUE(folder.ok());
    test::write_file(folder / "f", test::pattern_bytes(4096));
    const int fd = open((folder / "f").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const DirectIoAlignment align = direct_io_alignment(fd);
    ::close(fd);
    for (std::uint32_t value : {align.memory, align.offset}) {
        // Checked apart from the power-of-two test, which 0 would pass too.
        EXPECT_NE(value, 0u);
        // A power of two has a single bit set: 512 & 511 is 0, while 768 & 767 leaves 512.
        EXPECT_EQ(value & (value - 1), 0u) << value;
        // With this limit, buffers and offsets at multiples of 4096, as the tests above use, meet
        // whatever alignment is reported.
        EXPECT_LE(value, 4096u);
    }
}

}  // namespace
}  // namespace kestrel
