#pragma once
// The kernel calls the Win32 platform makes, gathered in one table so that a test can
// watch them (for instance check the alignment of every unbuffered read) while they still
// reach the real system.

#include <windows.h>

namespace kestrel {

struct Win32Api {
    // Present drive letters.
    decltype(&::GetLogicalDrives) get_logical_drives = ::GetLogicalDrives;
    // Drive type of a root ("E:\").
    decltype(&::GetDriveTypeA) get_drive_type = ::GetDriveTypeA;
    // Volume label of a root.
    decltype(&::GetVolumeInformationA) get_volume_information = ::GetVolumeInformationA;
    // Sector size of a root, which unbuffered reads must be aligned to.
    decltype(&::GetDiskFreeSpaceA) get_disk_free_space = ::GetDiskFreeSpaceA;
    // Opens or creates a file.
    decltype(&::CreateFileA) create_file = ::CreateFileA;
    // Moves the file position.
    decltype(&::SetFilePointer) set_file_pointer = ::SetFilePointer;
    // Reads at the file position.
    decltype(&::ReadFile) read_file = ::ReadFile;
    // Writes at the file position.
    decltype(&::WriteFile) write_file = ::WriteFile;
    // Pushes a file's written data out to its device.
    decltype(&::FlushFileBuffers) flush_file_buffers = ::FlushFileBuffers;
    // Releases a handle.
    decltype(&::CloseHandle) close_handle = ::CloseHandle;
    // The volume GUID path ("\\?\Volume{...}\") of a root.
    decltype(&::GetVolumeNameForVolumeMountPointA) get_volume_name_for_volume_mount_point =
        ::GetVolumeNameForVolumeMountPointA;
};

}  // namespace kestrel
