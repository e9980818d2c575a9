#pragma once
// Where the mount table comes from, and whether it has changed since it was last read:
// reading and resolving the table costs dozens of system calls, while the question of
// whether it changed costs one.

#include <memory>
#include <string>
#include <vector>

#include "device/linux_mount_table.h"

struct libmnt_monitor;

namespace kestrel {

// A mount table that is read again only when it may have changed.
class MountTableSource {
  public:
    virtual ~MountTableSource() = default;
    // Whether the table may differ from what read() returned last; true before the first
    // read(). Never false for a table that did change.
    virtual bool changed() = 0;
    // The table's entries as they are now.
    virtual std::vector<MountEntry> read() = 0;
};

// A mount table file at a path (mountinfo format), taken as changed whenever its bytes
// differ from those of the last read: a timestamp could miss two writes within one tick.
class MountTableFile : public MountTableSource {
  public:
    explicit MountTableFile(std::string path);

    bool changed() override;
    std::vector<MountEntry> read() override;

  private:
    std::string path_;
    bool was_read_ = false;
    std::string last_bytes_;  // the file as it was when last read
};

// The mount table of this process's mount namespace (/proc/self/mountinfo), watched by a
// libmount monitor: the kernel signals every mount and unmount. Where the monitor cannot
// be set up, every question is answered "changed".
class KernelMountTable : public MountTableSource {
  public:
    KernelMountTable();
    ~KernelMountTable() override;
    KernelMountTable(const KernelMountTable&) = delete;
    KernelMountTable& operator=(const KernelMountTable&) = delete;

    bool changed() override;
    std::vector<MountEntry> read() override;

  private:
    // Takes the monitor's pending events; true when there was one (or the monitor failed).
    bool take_events();

    libmnt_monitor* monitor_ = nullptr;
    bool was_read_ = false;
};

}  // namespace kestrel
