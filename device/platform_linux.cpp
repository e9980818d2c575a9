/*
 * Serves the Platform calls on Linux by turning drive letters into mounted volumes. Queries about
 * a drive take the current volume list from drives_ and look the letter up in it. The two open
 * calls go through resolve() for the real path and hand the DeviceFile they get to the caller as a
 * FileHandle. From then on seek, read, write and close work on that object alone and no longer
 * consult the drive list.
 */
#include "device/platform_linux.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "device/linux_direct_file.h"
#include "device/linux_udev_facts.h"

namespace kestrel {

LinuxPlatform::LinuxPlatform(std::string mount_table_path, DeviceFacts& facts)
    : LinuxPlatform(std::make_unique<MountTableFile>(std::move(mount_table_path)), facts) {}

LinuxPlatform::LinuxPlatform(std::unique_ptr<MountTableSource> source, DeviceFacts& facts)
    : drives_(std::move(source), facts) {}

bool LinuxPlatform::resolve(const char* path, std::string* file) {
    const char letter = drive_letter_of(path);
    if (letter == 0) {
        *file = path ? path : "";
        // A path without a drive letter passes through unchanged; a null path leaves an empty name
        // and fails.
        return path != nullptr;
    }
    // Holding the shared list keeps it alive while `volume` points into it, even if the drives are
    // worked out again meanwhile.
    const std::shared_ptr<const DriveMap::Volumes> volumes = drives_.volumes();
    const RemovableVolume* volume = volume_for_letter(*volumes, letter);
    if (!volume) {
        // A letter without a volume reports the same errno as a missing file.
        errno = ENOENT;
        return false;
    }
    *file = path_on_volume(*volume, path);
    return true;
}

std::uint32_t LinuxPlatform::present_drives() {
    const std::size_t count = drives_.volumes()->size();
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Volumes take consecutive letters from kFirstVolumeLetter on: with 'D' as the first, two
        // volumes set bits 3 and 4, giving 0x18.
        mask |= 1u << (kFirstVolumeLetter - 'A' + i);
    }
    return mask;
}

bool LinuxPlatform::is_removable(const char* root) {
    // Every letter stands for a removable volume; a letter without one is no drive at all.
    return volume_for_letter(*drives_.volumes(), drive_letter_of(root)) != nullptr;
}

bool LinuxPlatform::volume_label(const char* root, char (&label)[256]) {
    const std::shared_ptr<const DriveMap::Volumes> volumes = drives_.volumes();
    const RemovableVolume* volume = volume_for_letter(*volumes, drive_letter_of(root));
    if (!volume) {
        return false;
    }
    // A label longer than 255 bytes is cut so that the terminator still fits.
    const std::size_t length = std::min(volume->label.size(), sizeof label - 1);
    std::memcpy(label, volume->label.data(), length);
    label[length] = '\0';
    return true;
}

std::string LinuxPlatform::mount_point(const char* root) {
    const std::shared_ptr<const DriveMap::Volumes> volumes = drives_.volumes();
    const RemovableVolume* volume = volume_for_letter(*volumes, drive_letter_of(root));
    return volume ? volume->mount_point : std::string();
}

std::string LinuxPlatform::volume_identity(const char* root) {
    const std::shared_ptr<const DriveMap::Volumes> volumes = drives_.volumes();
    const RemovableVolume* volume = volume_for_letter(*volumes, drive_letter_of(root));
    if (!volume) {
        return {};
    }
    return "dev-" + std::to_string(major(volume->devno)) + "-" +
           std::to_string(minor(volume->devno));
}

namespace {

// Handles are the addresses of the platform's open files.
DeviceFile& file_of(FileHandle file) {
    return *reinterpret_cast<DeviceFile*>(file);
}

// Ownership passes to the handle, so the file stays open until close() deletes it; a failed open
// arrives as null and becomes kInvalidFile.
FileHandle handle_of(std::unique_ptr<DeviceFile> file) {
    return file ? reinterpret_cast<FileHandle>(file.release()) : kInvalidFile;
}

}  // namespace

FileHandle LinuxPlatform::open_read(const char* path) {
    std::string file;
    return resolve(path, &file) ? handle_of(DeviceFile::open_uncached_read(file.c_str()))
                                : kInvalidFile;
}

FileHandle LinuxPlatform::create_write(const char* path) {
    std::string file;
    return resolve(path, &file) ? handle_of(DeviceFile::create_for_write(file.c_str()))
                                : kInvalidFile;
}

bool LinuxPlatform::seek(FileHandle file, std::uint32_t offset) {
    file_of(file).seek(offset);
    return true;
}

bool LinuxPlatform::read(FileHandle file, void* buffer, std::uint32_t length,
                         std::uint32_t* count) {
    return file_of(file).read(buffer, length, count);
}

bool LinuxPlatform::write(FileHandle file, const void* data, std::uint32_t length,
                          std::uint32_t* count) {
    return file_of(file).write(data, length, count);
}

void LinuxPlatform::close(FileHandle file) {
    // Ends the ownership that handle_of() released, so a handle must come from a successful open
    // and be closed just once.
    delete &file_of(file);
}

Platform& system_platform() {
    // Declared before the platform, which refers to it: statics are destroyed in reverse order, so
    // the facts outlive their user.
    static UdevDeviceFacts facts;
    static LinuxPlatform platform(std::make_unique<KernelMountTable>(), facts);
    return platform;
}

}  // namespace kestrel
