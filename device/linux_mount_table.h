#pragma once
// Reading a mount table in the format of /proc/self/mountinfo, through libmount.

#include <sys/types.h>

#include <string>
#include <vector>

namespace kestrel {

// One mounted file system, as the mount table lists it.
struct MountEntry {
    std::string target;       // mount point
    std::string source;       // device node, or the source name of FUSE and pseudo file systems
    std::string fstype;       // file system type; "fuse.<name>" for FUSE file systems
    std::string root;         // folder of the file system mounted there: "/" unless a bind mount
    dev_t devno = 0;          // device number of the files on it
    bool virtual_fs = false;  // a pseudo or network file system, never a volume of a disk
};

// The entries of the mount table at path, in table order; empty when it cannot be read.
std::vector<MountEntry> read_mount_table(const char* path);

// The entries of a mount table already read into memory; name is the file it came from,
// for libmount's messages.
std::vector<MountEntry> parse_mount_table(const std::string& text, const char* name);

}  // namespace kestrel
