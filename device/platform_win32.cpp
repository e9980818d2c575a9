#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "device/win32_platform.h"

namespace kestrel {

namespace {

// Sector size assumed when the volume does not tell its own: no disk in use has larger
// sectors, and every power of two below divides it.
constexpr DWORD kSafeSectorSize = 4096;
// Spans up to this size are read through a buffer on the stack rather than the heap.
constexpr std::uint64_t kStackSpan = 8192;

// "E:" or "E:\" as the root form the drive functions require: with a trailing backslash.
struct RootPath {
    char text[MAX_PATH + 2] = {};
    explicit RootPath(const char* root) {
        const std::size_t length = std::min<std::size_t>(std::strlen(root), MAX_PATH);
        std::memcpy(text, root, length);
        if (length == 0 || text[length - 1] != '\\') {
            text[length] = '\\';
        }
    }
};

bool is_aligned(const void* pointer, DWORD alignment) {
    return reinterpret_cast<std::uintptr_t>(pointer) % alignment == 0;
}

struct AlignedFree {
    void operator()(std::uint8_t* memory) const { _aligned_free(memory); }
};

}  // namespace

// What the platform keeps for an open file behind its FileHandle.
struct Win32Platform::OpenFile {
    HANDLE handle;
    DWORD sector_size;       // alignment unbuffered reads need; 0 for files opened for writing
    std::uint32_t position;  // where the next read starts
};

Win32Platform::Win32Platform(const Win32Api& api) : api_(api) {}

std::uint32_t Win32Platform::present_drives() {
    return api_.get_logical_drives();
}

bool Win32Platform::is_removable(const char* root) {
    return api_.get_drive_type(RootPath(root).text) == DRIVE_REMOVABLE;
}

bool Win32Platform::volume_label(const char* root, char (&label)[256]) {
    return api_.get_volume_information(RootPath(root).text, label, sizeof label, nullptr, nullptr,
                                       nullptr, nullptr, 0) != 0;
}

FileHandle Win32Platform::open_read(const char* path) {
    const HANDLE handle = api_.create_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return kInvalidFile;
    }
    auto* file = new (std::nothrow) OpenFile{handle, sector_size_of(path), 0};
    if (file == nullptr) {
        api_.close_handle(handle);
        return kInvalidFile;
    }
    return reinterpret_cast<FileHandle>(file);
}

FileHandle Win32Platform::create_write(const char* path) {
    const HANDLE handle = api_.create_file(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return kInvalidFile;
    }
    auto* file = new (std::nothrow) OpenFile{handle, 0, 0};
    if (file == nullptr) {
        api_.close_handle(handle);
        return kInvalidFile;
    }
    return reinterpret_cast<FileHandle>(file);
}

bool Win32Platform::seek(FileHandle file, std::uint32_t offset) {
    auto* open = reinterpret_cast<OpenFile*>(file);
    if (!move_to(*open, offset)) {
        return false;
    }
    open->position = offset;
    return true;
}

bool Win32Platform::read(FileHandle file, void* buffer, std::uint32_t length,
                         std::uint32_t* count) {
    auto& open = *reinterpret_cast<OpenFile*>(file);
    *count = 0;
    const DWORD sector = open.sector_size;
    if (sector != 0 &&
        (!is_aligned(buffer, sector) || open.position % sector != 0 || length % sector != 0)) {
        return read_through_aligned(open, buffer, length, count);
    }
    DWORD delivered = 0;
    const bool ok = api_.read_file(open.handle, buffer, length, &delivered, nullptr) != 0;
    open.position += delivered;
    *count = ok ? delivered : 0;
    return ok;
}

bool Win32Platform::read_through_aligned(OpenFile& file, void* buffer, std::uint32_t length,
                                         std::uint32_t* count) {
    const DWORD sector = file.sector_size;
    const std::uint64_t start = file.position - file.position % sector;
    const std::uint64_t end =
        (std::uint64_t{file.position} + length + sector - 1) / sector * sector;
    const std::uint64_t span = end - start;
    if (span > MAXDWORD) {
        return false;
    }

    // Small spans (the bounce reads of status and paging) stay off the heap.
    std::uint8_t stack_memory[kStackSpan + kSafeSectorSize];
    std::unique_ptr<std::uint8_t, AlignedFree> heap_memory;
    std::uint8_t* temporary;
    if (span <= kStackSpan && sector <= kSafeSectorSize) {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(stack_memory);
        temporary = stack_memory + (sector - address % sector) % sector;
    } else {
        heap_memory.reset(static_cast<std::uint8_t*>(_aligned_malloc(span, sector)));
        temporary = heap_memory.get();
        if (temporary == nullptr) {
            return false;
        }
    }

    if (!move_to(file, start)) {
        return false;
    }
    DWORD delivered = 0;
    const bool ok =
        api_.read_file(file.handle, temporary, static_cast<DWORD>(span), &delivered, nullptr) != 0;
    const std::uint32_t skip = file.position - static_cast<std::uint32_t>(start);
    const std::uint32_t copied =
        ok && delivered > skip ? std::min<std::uint32_t>(delivered - skip, length) : 0;
    std::memcpy(buffer, temporary + skip, copied);
    file.position += copied;
    // Keep the system's position where a caller's next read expects it.
    if (!move_to(file, file.position) || !ok) {
        return false;
    }
    *count = copied;
    return true;
}

bool Win32Platform::write(FileHandle file, const void* data, std::uint32_t length,
                          std::uint32_t* count) {
    const auto& open = *reinterpret_cast<const OpenFile*>(file);
    DWORD written = 0;
    const bool ok = api_.write_file(open.handle, data, length, &written, nullptr) != 0;
    *count = ok ? written : 0;
    return ok;
}

void Win32Platform::close(FileHandle file) {
    if (file == kInvalidFile) {
        return;
    }
    std::unique_ptr<OpenFile> open(reinterpret_cast<OpenFile*>(file));
    if (open->sector_size == 0) {
        // A removable drive may be cached for performance, in which case WriteFile only
        // fills the system's cache. The device acts on "CMD.CMD" when the data arrives, and
        // the next read of "DUMP.ROM" must already see the effect, so the data is pushed
        // out before the handle goes.
        api_.flush_file_buffers(open->handle);
    }
    api_.close_handle(open->handle);
}

std::string Win32Platform::volume_identity(const char* root) {
    const RootPath path(root);
    char name[MAX_PATH + 1] = {};
    if (api_.get_volume_name_for_volume_mount_point(path.text, name, sizeof name)) {
        const char* open = std::strchr(name, '{');
        const char* close = open != nullptr ? std::strchr(open, '}') : nullptr;
        if (close != nullptr) {
            return "volume-" + std::string(open, close + 1);
        }
    }
    return std::string("drive-") +
           static_cast<char>(std::toupper(static_cast<unsigned char>(path.text[0])));
}

bool Win32Platform::move_to(const OpenFile& file, std::uint64_t offset) {
    LONG high = static_cast<LONG>(offset >> 32);
    // A low part of all ones is also a valid position; only the error code tells failure.
    SetLastError(NO_ERROR);
    const DWORD low = api_.set_file_pointer(file.handle, static_cast<LONG>(offset & 0xFFFFFFFFu),
                                            &high, FILE_BEGIN);
    return low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
}

DWORD Win32Platform::sector_size_of(const char* path) {
    if (!(std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')) {
        return kSafeSectorSize;
    }
    const char root[4] = {path[0], ':', '\\', '\0'};
    DWORD sectors_per_cluster = 0;
    DWORD bytes_per_sector = 0;
    DWORD free_clusters = 0;
    DWORD total_clusters = 0;
    if (!api_.get_disk_free_space(root, &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                                  &total_clusters) ||
        bytes_per_sector == 0 || (bytes_per_sector & (bytes_per_sector - 1)) != 0) {
        return kSafeSectorSize;
    }
    return bytes_per_sector;
}

Platform& system_platform() {
    static Win32Platform windows;
    return windows;
}

}  // namespace kestrel
