#pragma once
// The Linux platform: drive letters 'D' to 'Z' stand for the mounted removable volumes in
// the order of their mount points, and drive paths ("E:\CMD.CMD") lead to files under them.

#include <string>
#include <vector>

#include "device/linux_device_facts.h"
#include "device/linux_volumes.h"
#include "device/platform.h"

namespace kestrel {

// Platform over a mount table and the device facts of its mounts. The table is read anew
// on every query, so a volume mounted later shows up on the next one.
class LinuxPlatform : public Platform {
  public:
    // Reads the mount table at mount_table_path (mountinfo format); facts is not owned.
    LinuxPlatform(std::string mount_table_path, DeviceFacts& facts);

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

  private:
    std::vector<RemovableVolume> current_volumes();
    // The file a path names: a drive path resolved on its volume, any other path as it is.
    // False when the path names a letter that stands for no volume.
    bool resolve(const char* path, std::string* file);

    std::string mount_table_path_;
    DeviceFacts& facts_;
};

}  // namespace kestrel
