#pragma once
// The operating system's volume and file services, as the device link uses them.
//
// One implementation per operating system (platform_win32.cpp, platform_linux.cpp);
// tests and the simulated dumper install their own with set_platform().

#include <cstdint>
#include <string>

namespace kestrel {

// An open file of the platform. Invalid handles are kInvalidFile.
using FileHandle = std::intptr_t;
constexpr FileHandle kInvalidFile = -1;

class Platform {
  public:
    virtual ~Platform() = default;

    // Bit mask of the present drive letters, bit 0 = 'A'.
    virtual std::uint32_t present_drives() = 0;
    // Whether the drive root ("E:") is a removable drive.
    virtual bool is_removable(const char* root) = 0;
    // Copies the root's volume label, zero-terminated, into label; false when the query fails.
    virtual bool volume_label(const char* root, char (&label)[256]) = 0;
    // Opens an existing file for reading, shared for reading and writing, bypassing the
    // file cache.
    virtual FileHandle open_read(const char* path) = 0;
    // Creates a file or truncates an existing one for writing, not shared.
    virtual FileHandle create_write(const char* path) = 0;
    // Sets the position, counted from the start of the file.
    virtual bool seek(FileHandle file, std::uint32_t offset) = 0;
    // Reads up to length bytes; reports success and the count delivered.
    virtual bool read(FileHandle file, void* buffer, std::uint32_t length,
                      std::uint32_t* count) = 0;
    // Writes length bytes in one call; reports success and the count written.
    virtual bool write(FileHandle file, const void* data, std::uint32_t length,
                       std::uint32_t* count) = 0;
    // Releases the file. For a file opened by create_write, the data has reached the
    // device when close returns.
    virtual void close(FileHandle file) = 0;
    // Where the drive root ("E:") is mounted in the system's own file tree, for platforms
    // whose drives are mounted volumes; empty where the letter is the drive's only name.
    virtual std::string mount_point(const char* /*root*/) { return {}; }
    // A name of the drive's volume that every program on the machine finds the same while it
    // is plugged in, known before anything is sent to it (letters, digits, '-', '{', '}'):
    // what keeps two programs off one dumper at once. Empty where no other program can reach
    // the drive (a dumper held in this program's memory).
    virtual std::string volume_identity(const char* /*root*/) { return {}; }
};

// The platform the device link uses: the operating system's own unless one was installed.
Platform& platform();

// Installs a platform (not owned) in place of the system's; nullptr restores the system's.
void set_platform(Platform* replacement);

// The operating system's own platform.
Platform& system_platform();

}  // namespace kestrel
