#pragma once
// The file channel to a device file on Linux: reads that bypass the page cache (O_DIRECT)
// and writes that have reached the device when the file is closed.
//
// Reads keep the caller's view of an ordinary file: any buffer, offset and length work, and
// the position moves past the bytes delivered.

#include <sys/types.h>

#include <cstdint>
#include <memory>

namespace kestrel {

// Alignment that reads past the page cache need on the file's device.
struct DirectIoAlignment {
    std::uint32_t memory;  // of the buffer address
    std::uint32_t offset;  // of the file offset and the length
};

// An open device file. It keeps its own position and how it was opened, so that a read
// costs one system call and a seek none.
class DeviceFile {
  public:
    // Opens an existing file for reading past the page cache; falls back to an ordinary open
    // on file systems that refuse O_DIRECT. nullptr when the file cannot be opened.
    static std::unique_ptr<DeviceFile> open_uncached_read(const char* path);
    // Creates or truncates a file for writing (mode 0644 before the umask); nullptr on
    // failure.
    static std::unique_ptr<DeviceFile> create_for_write(const char* path);
    // Closes the file; a file open for writing is first flushed to its device.
    ~DeviceFile();
    DeviceFile(const DeviceFile&) = delete;
    DeviceFile& operator=(const DeviceFile&) = delete;

    // Moves the position to offset bytes from the start.
    void seek(std::uint32_t offset) { position_ = offset; }
    // Reads up to length bytes at the position: all of them unless the end of the file comes
    // first. Unaligned requests go through an aligned bounce buffer; a read that the file
    // system refuses past the page cache is repeated as an ordinary read, and so are the
    // later ones.
    bool read(void* buffer, std::uint32_t length, std::uint32_t* count);
    // Writes all length bytes at the position; count tells how many were written.
    bool write(const void* data, std::uint32_t length, std::uint32_t* count);
    // Whether the file's reads go past the page cache.
    bool uncached() const;

  private:
    DeviceFile(int fd, bool writable, bool direct);

    int fd_;
    bool writable_;
    bool direct_;                    // opened with O_DIRECT, and its reads are served so
    bool alignment_known_ = false;   // align_ is asked at the first direct read
    DirectIoAlignment align_{0, 0};  // of the file's device
    off_t position_ = 0;
};

// The file's alignment for O_DIRECT: what statx reports, else the logical block size of the
// file system's block device, else 4096 (the largest logical block size in use).
DirectIoAlignment direct_io_alignment(int fd);

}  // namespace kestrel
