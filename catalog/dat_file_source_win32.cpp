#include <windows.h>

#include <system_error>
#include <vector>

#include "catalog/dat_file.h"
#include "catalog/dat_file_source.h"

namespace kestrel {
namespace {

std::string system_reason(DWORD error) {
    return std::system_category().message(static_cast<int>(error));
}

class Win32DatFile : public DatSource {
  public:
    Win32DatFile(HANDLE handle, std::uint64_t size)
        : handle_(handle), size_(size), buffer_(kDatFilePiece) {}
    ~Win32DatFile() override { CloseHandle(handle_); }
    Win32DatFile(const Win32DatFile&) = delete;
    Win32DatFile& operator=(const Win32DatFile&) = delete;

    std::string_view next_piece() override {
        if (failure_) {
            return {};
        }
        DWORD got = 0;
        if (!ReadFile(handle_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &got, nullptr)) {
            failure_ = "cannot read the file: " + system_reason(GetLastError());
            return {};
        }
        read_ += got;
        if (read_ > size_) {
            failure_ = "the file changed while it was read";
            return {};
        }
        return std::string_view(buffer_.data(), got);
    }
    std::optional<std::string> failure() const override { return failure_; }
    std::uint64_t size() const override { return size_; }

  private:
    HANDLE handle_;
    std::uint64_t size_;
    std::uint64_t read_ = 0;
    std::vector<char> buffer_;
    std::optional<std::string> failure_;
};

// Why the opened handle is no DAT file, or empty (then its size in `size`).
std::string refusal(HANDLE handle, std::uint64_t& size) {
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK:
            break;
        case FILE_TYPE_PIPE:
            return "a pipe, not a DAT file";
        case FILE_TYPE_CHAR:
            return "a device, not a DAT file";
        default:
            return "not a regular file";
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        return "cannot read the file: " + system_reason(GetLastError());
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return "a folder, not a DAT file";
    }
    size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if (size > kMaxDatFileBytes) {
        return std::to_string(size) + " bytes, more than the " +
               std::to_string(kMaxDatFileBytes >> 20) + " MiB a DAT file may have";
    }
    return {};
}

}  // namespace

std::variant<std::unique_ptr<DatSource>, std::string> open_dat_file(
    const std::filesystem::path& path) {
    // Backup semantics open a folder too, so that it is named as one; opening a pipe or a
    // device does not wait, and nothing is read from one.
    const HANDLE handle = CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return "cannot read the file: " + system_reason(GetLastError());
    }
    std::uint64_t size = 0;
    std::string refused = refusal(handle, size);
    if (!refused.empty()) {
        CloseHandle(handle);
        return refused;
    }
    return std::make_unique<Win32DatFile>(handle, size);
}

}  // namespace kestrel
