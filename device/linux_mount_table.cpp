#include "device/linux_mount_table.h"

#include <libmount/libmount.h>

#include <memory>

namespace kestrel {
namespace {

struct TableDeleter {
    void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct IterDeleter {
    void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};

std::string text_or_empty(const char* text) {
    return text ? std::string(text) : std::string();
}

}  // namespace

std::vector<MountEntry> read_mount_table(const char* path) {
    std::vector<MountEntry> entries;
    std::unique_ptr<libmnt_table, TableDeleter> table(mnt_new_table_from_file(path));
    std::unique_ptr<libmnt_iter, IterDeleter> iter(mnt_new_iter(MNT_ITER_FORWARD));
    if (!table || !iter) {
        return entries;
    }
    libmnt_fs* fs = nullptr;
    while (mnt_table_next_fs(table.get(), iter.get(), &fs) == 0) {
        MountEntry entry;
        entry.target = text_or_empty(mnt_fs_get_target(fs));
        entry.source = text_or_empty(mnt_fs_get_source(fs));
        entry.fstype = text_or_empty(mnt_fs_get_fstype(fs));
        entry.root = text_or_empty(mnt_fs_get_root(fs));
        entry.devno = mnt_fs_get_devno(fs);
        entry.virtual_fs = mnt_fs_is_pseudofs(fs) || mnt_fs_is_netfs(fs);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace kestrel
