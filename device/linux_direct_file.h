#pragma once
// The file channel to a device file on Linux: reads that bypass the page cache (O_DIRECT)
// and writes that have reached the device when the file is closed.
//
// Files are plain descriptors. Reads keep the caller's view of an ordinary file: any
// buffer, offset and length work, and the file position moves past the bytes delivered.

#include <cstdint>

namespace kestrel {

// Opens an existing file for reading past the page cache; falls back to an ordinary open on
// file systems that refuse O_DIRECT. Returns the descriptor, or -1.
int open_uncached_read(const char* path);

// Creates or truncates a file for writing (mode 0644 before the umask). Returns the
// descriptor, or -1.
int create_for_write(const char* path);

// Moves the file position to offset bytes from the start.
bool seek_from_start(int fd, std::uint32_t offset);

// Reads up to length bytes at the file position: all of them unless the end of the file
// comes first. Unaligned requests go through an aligned bounce buffer; a read that the file
// system refuses past the page cache is repeated as an ordinary read.
bool read_whole_request(int fd, void* buffer, std::uint32_t length, std::uint32_t* count);

// Writes all length bytes at the file position; count tells how many were written.
bool write_whole_request(int fd, const void* data, std::uint32_t length, std::uint32_t* count);

// Closes the file; a file open for writing is first flushed to its device.
void close_synced(int fd);

// Alignment that reads past the page cache need on the file's device.
struct DirectIoAlignment {
    std::uint32_t memory;  // of the buffer address
    std::uint32_t offset;  // of the file offset and the length
};

// The file's alignment for O_DIRECT: what statx reports, else the logical block size of the
// file system's block device, else 4096 (the largest logical block size in use).
DirectIoAlignment direct_io_alignment(int fd);

}  // namespace kestrel
