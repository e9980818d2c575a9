#include "device/linux_mount_table_source.h"

#include <libmount/libmount.h>

#include <fstream>
#include <iterator>
#include <utility>

namespace kestrel {
namespace {

constexpr const char* kOwnMountTable = "/proc/self/mountinfo";

// The whole file, or an empty text when it cannot be read (as an empty table reads).
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

MountTableFile::MountTableFile(std::string path) : path_(std::move(path)) {}

bool MountTableFile::changed() {
    return !was_read_ || file_bytes(path_) != last_bytes_;
}

std::vector<MountEntry> MountTableFile::read() {
    // The table is parsed from the very bytes kept for changed(). Opening the file a second
    // time could parse a later table, and one changed back to the kept bytes (a stick
    // mounted and taken out again) would then never be read again.
    last_bytes_ = file_bytes(path_);
    was_read_ = true;
    return parse_mount_table(last_bytes_, path_.c_str());
}

KernelMountTable::KernelMountTable() : monitor_(mnt_new_monitor()) {
    // mnt_monitor_get_fd sets up the epoll set that mnt_monitor_next_change asks.
    if (monitor_ &&
        (mnt_monitor_enable_kernel(monitor_, 1) != 0 || mnt_monitor_get_fd(monitor_) < 0)) {
        mnt_unref_monitor(monitor_);
        monitor_ = nullptr;
    }
}

KernelMountTable::~KernelMountTable() {
    if (monitor_) {
        mnt_unref_monitor(monitor_);
    }
}

bool KernelMountTable::take_events() {
    // Every pending event is taken, so that one mount is not reported twice.
    bool any = false;
    for (;;) {
        const char* table = nullptr;
        int type = 0;
        const int result = mnt_monitor_next_change(monitor_, &table, &type);
        if (result == 1) {
            return any;
        }
        if (result < 0) {
            return true;  // the monitor failed: the table is as good as unknown
        }
        any = true;
    }
}

bool KernelMountTable::changed() {
    return !monitor_ || !was_read_ || take_events();
}

std::vector<MountEntry> KernelMountTable::read() {
    if (monitor_) {
        take_events();  // the table read below covers every event up to now
    }
    was_read_ = true;
    return read_mount_table(kOwnMountTable);
}

}  // namespace kestrel
