#include "device/device_link.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "device/platform.h"

namespace kestrel {

DeviceLink device_link{};

namespace {

constexpr std::uint32_t kReadGranule = 1024;    // every read starts at a multiple of this
constexpr std::uint32_t kBounceSize = 2048;     // size of the read behind a short request
constexpr std::size_t kDirectAlignment = 4096;  // buffer alignment of cache-bypassing reads
constexpr std::uint32_t kFirmwareIdOffset = 0x8000;

// Frees a scratch buffer made with the aligned operator new.
struct AlignedDelete {
    void operator()(std::uint8_t* p) const {
        ::operator delete (p, std::align_val_t{kDirectAlignment});
    }
};

}  // namespace

std::mutex& device_lock() {
    static std::mutex lock;
    return lock;
}

void device_file_path(const char* file_name, char (&path)[256]) {
    std::memset(path, 0, sizeof path);
    std::snprintf(path, sizeof path, "%c:\\%s", device_link.drive_letter, file_name);
}

int probe_drive(std::uint8_t letter, const std::uint8_t* expected_id) {
    device_link.drive_letter = static_cast<char>(letter);
    const char root[3] = {static_cast<char>(letter), ':', '\0'};

    Platform& system = platform();
    if (!system.is_removable(root)) {
        return 0;
    }
    // A drive without a readable label is still probed; the label only gets shown.
    system.volume_label(root, device_link.volume_label);

    if (read_status(kFirmwareIdOffset, device_link.firmware_id, sizeof device_link.firmware_id) ==
        0) {
        return 0;
    }
    if (expected_id == nullptr) {
        return 1;
    }
    return std::memcmp(device_link.firmware_id, expected_id, 3) == 0 ? 1 : 0;
}

namespace {

int search(std::uint8_t letter, const std::uint8_t* expected_id) {
    if (letter != 0) {
        return probe_drive(letter, expected_id);
    }
    const std::uint32_t present = platform().present_drives();
    for (char candidate = 'D'; candidate <= 'Z'; ++candidate) {
        if ((present & (1u << (candidate - 'A'))) == 0) {
            continue;
        }
        if (probe_drive(static_cast<std::uint8_t>(candidate), expected_id)) {
            return 1;
        }
    }
    return 0;
}

}  // namespace

int find_device(std::uint8_t letter, const std::uint8_t* expected_id) {
    if (search(letter, expected_id)) {
        return 1;
    }
    // Forget the letter, so that the next search scans every drive again: a dumper that was
    // unplugged may come back on another letter.
    device_link.drive_letter = 0;
    return 0;
}

int read_status(std::uint32_t offset, void* buffer, std::uint32_t length) {
    char path[256];
    device_file_path("K-DRIVER.DMP", path);
    return read_device_file(path, buffer, length, offset);
}

int read_rom(std::uint32_t offset, void* buffer, std::uint32_t length) {
    char path[256];
    device_file_path("DUMP.ROM", path);
    return read_device_file(path, buffer, length, offset);
}

int read_rom8(std::uint32_t address, void* buffer, std::uint32_t length) {
    if (length > INT32_MAX / 2) {
        return 0;  // the 16-bit view of such a range is beyond what one read can report
    }
    const std::uint32_t wide_length = 2 * length;
    // Aligned and sized in whole pages, as cache-bypassing reads demand.
    const std::size_t scratch_size =
        (std::size_t{wide_length} + kDirectAlignment - 1) / kDirectAlignment * kDirectAlignment;
    std::unique_ptr<std::uint8_t, AlignedDelete> scratch(static_cast<std::uint8_t*>(
        ::operator new (scratch_size, std::align_val_t{kDirectAlignment}, std::nothrow)));
    if (!scratch) {
        return 0;
    }
    if (read_rom(2 * address, scratch.get(), wide_length) != static_cast<int>(wide_length)) {
        return 0;  // buffer keeps what it held
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < length; ++i) {
        out[i] = scratch.get()[2 * i + 1];
    }
    return 1;
}

int read_device_file(const char* path, void* buffer, std::uint32_t length, std::uint32_t offset) {
    if (buffer == nullptr || length > INT32_MAX) {
        return 0;
    }
    Platform& system = platform();
    const FileHandle file = system.open_read(path);
    if (file == kInvalidFile) {
        return 0;
    }
    const std::uint32_t start = offset / kReadGranule * kReadGranule;
    if (!system.seek(file, start)) {
        system.close(file);
        return 0;
    }

    std::uint32_t count = 0;
    if (length >= kReadGranule) {
        // Straight into the caller's buffer, one read call.
        const bool ok = system.read(file, buffer, length, &count);
        system.close(file);
        return ok ? static_cast<int>(count < length ? count : length) : 0;
    }

    alignas(kDirectAlignment) std::uint8_t bounce[kBounceSize];
    if (!system.read(file, bounce, kBounceSize, &count)) {
        system.close(file);
        return 0;
    }
    system.close(file);
    // Bytes past the end of the file read as zero.
    if (count < kBounceSize) {
        std::memset(bounce + count, 0, kBounceSize - count);
    }
    std::memcpy(buffer, bounce + (offset - start), length);
    return static_cast<int>(length);
}

int write_whole_file(const char* path, const void* data, std::uint32_t length) {
    if (length > INT32_MAX) {
        return 0;
    }
    Platform& system = platform();
    const FileHandle file = system.create_write(path);
    if (file == kInvalidFile) {
        return 0;
    }
    std::uint32_t count = 0;
    if (!system.write(file, data, length, &count)) {
        count = 0;
    }
    system.close(file);
    return static_cast<int>(count);
}

}  // namespace kestrel
