#pragma once
// The platform over the Win32 volume and file functions.
//
// Files opened for reading bypass the file cache (FILE_FLAG_NO_BUFFERING), which makes
// Windows demand sector-aligned buffers, offsets and lengths; reads that the caller does
// not align go through an aligned temporary buffer.

#include "device/platform.h"
#include "device/win32_api.h"

namespace kestrel {

class Win32Platform : public Platform {
  public:
    // A platform that makes its kernel calls through api (the real ones by default).
    explicit Win32Platform(const Win32Api& api = Win32Api{});

    std::uint32_t present_drives() override;
    bool is_removable(const char* root) override;
    bool volume_label(const char* root, char (&label)[256]) override;
    FileHandle open_read(const char* path) override;
    FileHandle create_write(const char* path) override;
    bool seek(FileHandle file, std::uint32_t offset) override;
    bool read(FileHandle file, void* buffer, std::uint32_t length, std::uint32_t* count) override;
    bool write(FileHandle file, const void* data, std::uint32_t length,
               std::uint32_t* count) override;
    void close(FileHandle file) override;
    // The volume's GUID ("volume-{...}"), or the drive letter ("drive-E") where the volume has
    // none: letters of removable drives are the machine's, the same for every program.
    std::string volume_identity(const char* root) override;

  private:
    struct OpenFile;

    // Reads through an aligned temporary buffer and copies the requested bytes out.
    bool read_through_aligned(OpenFile& file, void* buffer, std::uint32_t length,
                              std::uint32_t* count);
    // Sets the system's file position of file.
    bool move_to(const OpenFile& file, std::uint64_t offset);
    // The sector size of the volume holding path; a safe bound when it cannot be told.
    DWORD sector_size_of(const char* path);

    const Win32Api api_;
};

}  // namespace kestrel
