#pragma once
// The Linux platform: drive letters 'D' to 'Z' stand for the mounted removable volumes in
// the order of their mount points, and drive paths ("E:\CMD.CMD") lead to files under them.

#include <memory>
#include <string>

#include "device/linux_device_facts.h"
#include "device/linux_drive_map.h"
#include "device/linux_mount_table_source.h"
#include "device/platform.h"

namespace kestrel {

// Platform over a mount table and the device facts of its mounts. The drives are worked
// out again whenever the table has changed, so a volume mounted later shows up on the next
// query and an unplugged one is gone from it.
class LinuxPlatform : public Platform {
  public:
    // Over the mount table file at mount_table_path (mountinfo format); facts is not owned.
    LinuxPlatform(std::string mount_table_path, DeviceFacts& facts);
    // Over the mount table that source gives; facts is not owned.
    LinuxPlatform(std::unique_ptr<MountTableSource> source, DeviceFacts& facts);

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
    std::string mount_point(const char* root) override;
    // The device number of the file system mounted there ("dev-8-17"): the block device's for
    // a disk, the kernel's own for a FUSE mount, the same in every mount namespace and
    // through every bind mount of it.
    std::string volume_identity(const char* root) override;

  private:
    // The file a path names: a drive path resolved on its volume, any other path as it is.
    // False when the path names a letter that stands for no volume.
    bool resolve(const char* path, std::string* file);

    DriveMap drives_;
};

}  // namespace kestrel
