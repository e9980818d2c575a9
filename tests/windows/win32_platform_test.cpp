// The Win32 platform on drives that Wine maps to folders: drive queries, cache-bypassing
// reads at the offsets and lengths the device link uses, and whole-file writes.

#include <gtest/gtest.h>
#include <malloc.h>
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "device/command_blocks.h"
#include "device/device_link.h"
#include "device/win32_platform.h"
#include "watched_win32_api.h"
#include "wine_drives.h"

namespace kestrel::wine {
namespace {

constexpr char kDrive = 'E';
// Not a multiple of any sector size, so that reads at the end of the file come up short.
constexpr std::size_t kRomSize = 0x40000 + 1000;
// The open option that keeps a file's data out of the system's cache, as
// NtQueryInformationFile reports FILE_FLAG_NO_BUFFERING.
constexpr ULONG kNoIntermediateBuffering = 0x00000008;

// Memory from _aligned_malloc must go back through _aligned_free; the default deleter would call
// delete on it and corrupt the heap.
struct AlignedFree {
    void operator()(std::uint8_t* memory) const { _aligned_free(memory); }
};
using AlignedBytes = std::unique_ptr<std::uint8_t, AlignedFree>;

// The 4096-byte alignment suits both 512-byte and 4096-byte sectors, so a read into this buffer
// can go straight to the system. The contents start uninitialised.
AlignedBytes aligned_bytes(std::size_t size) {
    return AlignedBytes(static_cast<std::uint8_t*>(_aligned_malloc(size, 4096)));
}

// Asks the system directly rather than through the watched table, so a sector size substituted by
// reset_recording does not show up here. A failed query is reported as a test failure and gives 0.
DWORD volume_sector_size(char letter) {
    const char root[] = {letter, ':', '\\', '\0'};
    DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, total_clusters = 0;
    EXPECT_TRUE(GetDiskFreeSpaceA(root, &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                                  &total_clusters));
    return bytes_per_sector;
}

using Win32DriveQueries = WineDrivesTest;

TEST_F(Win32DriveQueries, ReportEachPreparedDriveWithItsTypeAndLabel) {
    Win32Platform windows;
    const std::uint32_t present = windows.present_drives();
    for (const WineDrive& prepared : drives_) {
        SCOPED_TRACE(std::string("drive ") + prepared.letter);
        const char root[] = {prepared.letter, ':', '\0'};
        // Bit 0 stands for A, so E is bit 4 and its mask is 0x10.
        EXPECT_NE(present & (1u << (prepared.letter - 'A')), 0u);
        EXPECT_EQ(windows.is_removable(root), prepared.removable);
        char label[256] = {};
        EXPECT_TRUE(windows.volume_label(root, label));
        EXPECT_EQ(std::string(label), prepared.label);
    }
}

TEST_F(Win32DriveQueries, AnAbsentDriveIsNeitherRemovableNorLabelled) {
    Win32Platform windows;
    const std::uint32_t present = windows.present_drives();
    char absent = 'D';
    // Looks for the first free letter from D upwards. If all are taken, the loop stops one past Z
    // and the assertion below ends the test before that character is used as a drive.
    while (absent <= 'Z' && (present & (1u << (absent - 'A'))) != 0) {
        ++absent;
    }
    ASSERT_LE(absent, 'Z') << "every letter is in use";
    const char root[] = {absent, ':', '\0'};
    EXPECT_FALSE(windows.is_removable(root));
    char label[256] = {};
    EXPECT_FALSE(windows.volume_label(root, label));
}

// One read of the device link and what it must deliver.
struct ReadCase {
    const char* name;
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t delivered;  // bytes the call reports
    std::uint32_t from;       // file offset of the first byte delivered
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter in
// messages, in place of a dump of the struct's bytes.
void PrintTo(const ReadCase& read, std::ostream* out) {
    *out << read.name << " (" << read.length << " bytes at " << read.offset << ")";
}

// The file is 0x40000 + 1000 bytes long. A read of 2048 bytes at 0x40000 therefore delivers only
// 1000, while 50 bytes at 0x40000 + 900 end at 950 and arrive in full, even though the 4096-byte
// sector around them is cut off by the end of the file. Offsets such as 1025 force the platform to
// read more than was asked and pick out the wanted part.
const ReadCase kReadCases[] = {
    {"firmware_id", 0x8000, 16, 16, 0x8000},
    {"short_read_at_odd_offset", 1025, 1023, 1023, 1025},
    {"zero_length", 0, 0, 0, 0},
    {"short_read_in_third_kilobyte", 3 * 1024 + 5, 100, 100, 3 * 1024 + 5},
    {"key_window", 0, 8192, 8192, 0},
    {"sms_window", 0x8000, 16384, 16384, 0x8000},
    {"md_piece", 0x20000, 131072, 131072, 0x20000},
    {"long_read_at_odd_kilobyte", 1024, 2048, 2048, 1024},
    {"long_read_past_the_end", 0x40000, 2048, 1000, 0x40000},
    {"short_read_near_the_end", 0x40000 + 900, 50, 50, 0x40000 + 900},
};

// Runs each read through the device link with the sector size the volume reports (0) and
// with 4096-byte sectors, which leave reads at odd kilobytes unaligned.
class Win32UnbufferedReads : public WineDrivesTest,
                             public ::testing::WithParamInterface<std::tuple<ReadCase, DWORD>> {
  protected:
    void SetUp() override {
        WineDrivesTest::SetUp();
        // A return from the base set-up does not stop this one, so the file is not written when
        // the drives could not be prepared.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Kept in memory as well as written to the drive, so each test can compare what it reads
        // with the same bytes.
        file_ = patterned_bytes(kRomSize, 7);
        write_file(drive_path(kDrive, "DUMP.ROM"), file_);
        // Sets the sector size before the platform serves its first read, and clears whatever an
        // earlier test recorded.
        reset_recording(std::get<1>(GetParam()));
        set_platform(&windows_);
    }

    std::vector<std::uint8_t> file_;
    // Built before SetUp runs, which does no harm: the wrappers look up the record and the sector
    // size at each call, so the later reset still takes effect.
    Win32Platform windows_{watched_win32_api()};
};

TEST_P(Win32UnbufferedReads, DeliverTheFileBytesThroughSectorAlignedReads) {
    const ReadCase& read = std::get<0>(GetParam());
    const DWORD reported = std::get<1>(GetParam());
    // Alignment is judged by the size the platform was told, which is the volume's own when
    // nothing was substituted.
    const DWORD sector = reported != 0 ? reported : volume_sector_size(kDrive);
    ASSERT_NE(sector, 0u);

    // The zero-length case still gets a buffer of one byte.
    AlignedBytes buffer = aligned_bytes(std::max<std::uint32_t>(read.length, 1));
    const std::string path = drive_path(kDrive, "DUMP.ROM");
    const int result = read_device_file(path.c_str(), buffer.get(), read.length, read.offset);

    ASSERT_EQ(result, static_cast<int>(read.delivered));
    // Compares only the delivered bytes; nothing is claimed about the rest of the buffer after a
    // short read.
    EXPECT_TRUE(std::equal(buffer.get(), buffer.get() + read.delivered, file_.begin() + read.from));

    const Win32Calls& calls = recorded_calls();
    // Holds for the zero-length case too, which is also expected to reach ReadFile once.
    ASSERT_EQ(calls.reads.size(), 1u) << "one read call per request";
    const ReadCall& call = calls.reads.front();
    // Windows requires all three to be sector-aligned for a file opened without buffering, but
    // Wine does not enforce it, hence the checks on the record. For 2048 bytes at 1024 with
    // 4096-byte sectors, the one call must start at 0 and cover at least 4096 bytes.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(call.buffer) % sector, 0u);
    EXPECT_EQ(call.position % sector, 0u);
    EXPECT_EQ(call.length % sector, 0u);
    // Left out for 4096-byte sectors, where a long read such as 2048 bytes at 1024 is not aligned
    // and cannot go straight into the caller's buffer.
    if (reported == 0 && read.length >= 1024) {
        EXPECT_EQ(call.buffer, buffer.get()) << "an aligned long read goes straight to the caller";
    }
}

// Ten reads with two sector sizes each make twenty tests.
INSTANTIATE_TEST_SUITE_P(DeviceLinkReads, Win32UnbufferedReads,
                         ::testing::Combine(::testing::ValuesIn(kReadCases),
                                            ::testing::Values(DWORD{0}, DWORD{4096})),
                         [](const ::testing::TestParamInfo<std::tuple<ReadCase, DWORD>>& info) {
                             // Test names must be unique within the suite and hold only letters,
                             // digits and underscores; the first read gives
                             // firmware_id_volume_sectors and firmware_id_sectors_of_4096.
                             const DWORD sector = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) +
                                    (sector == 0 ? "_volume_sectors"
                                                 : "_sectors_of_" + std::to_string(sector));
                         });

using Win32FileChannel = WineDrivesTest;

TEST_F(Win32FileChannel, UnalignedCallerBuffersReadOnWhereTheLastReadEnded) {
    const std::vector<std::uint8_t> file = patterned_bytes(8192, 11);
    write_file(drive_path(kDrive, "DUMP.ROM"), file);
    reset_recording();
    Win32Platform windows{watched_win32_api()};
    const FileHandle handle = windows.open_read(drive_path(kDrive, "DUMP.ROM").c_str());
    ASSERT_NE(handle, kInvalidFile);
    ASSERT_TRUE(windows.seek(handle, 1024));

    // One spare byte leaves room for 1024 bytes after the pointer is moved off its alignment by
    // one.
    AlignedBytes storage = aligned_bytes(1024 + 1);
    std::uint8_t* unaligned = storage.get() + 1;
    // There is no seek between the two reads, so the second must carry on at 2048. This fails if a
    // detour through an aligned buffer leaves the file position anywhere but just after the bytes
    // delivered.
    for (std::uint32_t expected_from : {1024u, 2048u}) {
        std::uint32_t count = 0;
        ASSERT_TRUE(windows.read(handle, unaligned, 1024, &count));
        ASSERT_EQ(count, 1024u);
        EXPECT_TRUE(std::equal(unaligned, unaligned + 1024, file.begin() + expected_from))
            << "read expected from " << expected_from;
    }
    windows.close(handle);

    const DWORD sector = volume_sector_size(kDrive);
    // The caller's pointer is odd, so an aligned address here shows that the data went through
    // another buffer first.
    for (const ReadCall& call : recorded_calls().reads) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(call.buffer) % sector, 0u);
    }
}

TEST_F(Win32FileChannel, FilesOpenForReadingStayOpenToOthersAndBypassTheCache) {
    write_file(drive_path(kDrive, "K-DRIVER.DMP"), patterned_bytes(4096, 3));
    reset_recording();
    Win32Platform windows{watched_win32_api()};
    const std::string path = drive_path(kDrive, "K-DRIVER.DMP");
    const FileHandle handle = windows.open_read(path.c_str());
    ASSERT_NE(handle, kInvalidFile);

    // Opening for writing succeeds only if the platform's handle shares write access, so the pair
    // of opens tests both share modes.
    for (DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
        const HANDLE other = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(other, INVALID_HANDLE_VALUE) << "access " << std::hex << access;
        CloseHandle(other);
    }

    // The opens above called CreateFileA directly and were not recorded, which leaves the
    // platform's own handle as the only entry.
    ASSERT_EQ(recorded_calls().handles.size(), 1u);
    IO_STATUS_BLOCK status{};
    ULONG mode = 0;
    // Wine's data would read the same with or without caching, so the flag is looked up in the
    // mode of the open handle. A status of 0 is success.
    ASSERT_EQ(NtQueryInformationFile(recorded_calls().handles.front(), &status, &mode, sizeof mode,
                                     FileModeInformation),
              0);
    EXPECT_NE(mode & kNoIntermediateBuffering, 0u) << "mode " << std::hex << mode;
    windows.close(handle);
}

TEST_F(Win32FileChannel, MissingFilesAndDrivesCannotBeOpened) {
    Win32Platform windows;
    // Covers a missing file on a drive that exists, a missing drive and a missing folder.
    for (const std::string& path :
         {drive_path(kDrive, "DUMP.ROM"), std::string("Y:\\DUMP.ROM"), std::string("E:\\NO\\X")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(windows.open_read(path.c_str()), kInvalidFile);
    }
    // Creating a file does not create the folder it belongs in.
    EXPECT_EQ(windows.create_write("E:\\NO\\CMD.CMD"), kInvalidFile);
}

TEST_F(Win32FileChannel, CommandFileIsCreatedOrTruncatedWrittenInOneWriteAndFlushedFirst) {
    const std::string path = drive_path(kDrive, "CMD.CMD");
    Win32Platform windows{watched_win32_api()};
    set_platform(&windows);
    // Set by hand in place of a search, so the command goes to the prepared drive without any
    // device files on it.
    device_link.drive_letter = kDrive;
    // 300 bytes do not fit in one block: the first carries 256 and the second 44, and two blocks
    // of 512 bytes make the 1024 expected below.
    const std::vector<std::uint8_t> data = patterned_bytes(300, 9);

    // First with no command file on the drive, then over a longer one.
    for (const bool longer_file_present : {false, true}) {
        SCOPED_TRACE(longer_file_present ? "over a longer file" : "no file before");
        if (longer_file_present) {
            write_file(path, patterned_bytes(4096, 5));
        }
        // Done in each round, so the second is not judged by the calls of the first.
        reset_recording();

        ASSERT_EQ(write_data_e4f0(0x1000, data.data(), static_cast<std::uint32_t>(data.size())),
                  1024);

        const Win32Calls& calls = recorded_calls();
        EXPECT_EQ(calls.writes, std::vector<DWORD>{1024});
        // The flush must come before the close, so that the command has been pushed out to the
        // drive by the time the file is released.
        EXPECT_EQ(calls.order, (std::vector<std::string>{"create", "write", "flush", "close"}));
        const auto written = read_file(path);
        ASSERT_TRUE(written);
        // In the second round the file held 4096 bytes, so this size also proves that the old tail
        // was cut off.
        ASSERT_EQ(written->size(), 1024u);
        EXPECT_EQ((*written)[0], kBlockLead);
        EXPECT_EQ((*written)[512], kBlockLead);
        // Each block's data starts 12 bytes in, so the last 44 bytes are found at offset 524.
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + 256, written->begin() + 12));
        EXPECT_TRUE(std::equal(data.begin() + 256, data.end(), written->begin() + 512 + 12));
    }
}

TEST_F(Win32FileChannel, AnEmptyWriteLeavesAnEmptyFile) {
    const std::string path = drive_path(kDrive, "CMD.CMD");
    // Old contents are needed here: without them, an empty file would not show that a write of no
    // bytes still truncates.
    write_file(path, patterned_bytes(512, 5));
    EXPECT_EQ(write_whole_file(path.c_str(), "", 0), 0);
    const auto written = read_file(path);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->empty());
}

TEST_F(Win32FileChannel, FilesOpenForWritingAreNotShared) {
    Win32Platform windows;
    const std::string path = drive_path(kDrive, "CMD.CMD");
    const FileHandle handle = windows.create_write(path.c_str());
    ASSERT_NE(handle, kInvalidFile);
    // This open offers every kind of sharing, so a refusal can come only from the share mode of
    // the handle already open.
    const HANDLE other = CreateFileA(path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    // Fetched at once, because a later call, even one made while reporting a failure, could
    // replace the thread's last error.
    const DWORD error = GetLastError();
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Reached only when the expectation above has failed; it keeps the unexpected handle from
    // holding the file open for later tests.
    if (other != INVALID_HANDLE_VALUE) {
        CloseHandle(other);
    }
    windows.close(handle);
}

}  // namespace
}  // namespace kestrel::wine
