#pragma once
// A regular file opened for reading, checked on what was opened, never on its name before:
// a folder, a FIFO, a device or anything else that is no regular file is refused without
// waiting (opening a FIFO waits for no writer) and before a byte is read, so that no name
// swapped in after a check can block or mislead a reader. Symbolic links are followed.
//   POSIX:   open with O_NONBLOCK, fstat, then blocking reads (regular_file_posix.cpp)
//   Windows: CreateFileW with backup semantics, GetFileType and the handle's attributes
//            (regular_file_win32.cpp)

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace kestrel {

// Why a name was not opened as a regular file.
struct RegularFileRefusal {
    enum class Kind {
        Missing,     // no such file (also a link that leads nowhere)
        NotAFile,    // a folder, FIFO, pipe, device or socket
        Unreadable,  // it could not be opened or examined
    };
    Kind kind;
    // For NotAFile, what it is instead ("a folder", "a FIFO", "a pipe", "a device"), empty
    // when there is no plainer word; for the others, the system's reason.
    std::string what;
};

class RegularFile {
  public:
    static std::variant<RegularFile, RegularFileRefusal> open(const std::filesystem::path& file);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    // The file's size when it was opened.
    std::uint64_t size() const { return size_; }
    // Reads up to `length` bytes at the current position: how many were read, 0 at the end,
    // none at an error (then `error()` says why).
    std::optional<std::size_t> read(void* into, std::size_t length);
    // Moves the position to `offset` bytes from the start (a reader that jumps, as one of
    // an archive's directory does); false at an error (then `error()` says why).
    bool seek(std::uint64_t offset);
    // Reads exactly `length` bytes from `offset` bytes on: false at an error or when the
    // file ends before.
    bool read_at(std::uint64_t offset, void* into, std::size_t length);
    const std::string& error() const { return error_; }

  private:
    RegularFile(std::intptr_t handle, std::uint64_t size) : handle_(handle), size_(size) {}
    // Closes a descriptor or handle; the one part of the moves and the end that differs by
    // system (regular_file_posix.cpp, regular_file_win32.cpp).
    static void close_handle(std::intptr_t handle);

    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;  // a descriptor, or a HANDLE's value on Windows
    std::uint64_t size_ = 0;
    std::string error_;
};

}  // namespace kestrel
