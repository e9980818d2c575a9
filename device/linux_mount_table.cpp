/*
 * Turns libmount's view of a mount table into plain MountEntry values. Both readers, from a path
 * and from memory, build a libmnt_table and pass it to entries_of, which copies out what is needed
 * before the table is released.
 */
#include "device/linux_mount_table.h"

#include <libmount/libmount.h>

#include <cstdio>
#include <memory>

namespace kestrel {
namespace {

struct TableDeleter {
    void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct IterDeleter {
    void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};

struct StreamCloser {
    void operator()(FILE* stream) const { std::fclose(stream); }
};

std::string text_or_empty(const char* text) {
    return text ? std::string(text) : std::string();
}

std::vector<MountEntry> entries_of(libmnt_table* table) {
    std::vector<MountEntry> entries;
    std::unique_ptr<libmnt_iter, IterDeleter> iter(mnt_new_iter(MNT_ITER_FORWARD));
    // A table that could not be read arrives here as null and gives an empty list.
    if (!table || !iter) {
        return entries;
    }
    libmnt_fs* fs = nullptr;
    // fs is borrowed from the table, so its strings are copied; any result but 0, the end or an
    // error, stops the loop.
    while (mnt_table_next_fs(table, iter.get(), &fs) == 0) {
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

}  // namespace

std::vector<MountEntry> read_mount_table(const char* path) {
    const std::unique_ptr<libmnt_table, TableDeleter> table(mnt_new_table_from_file(path));
    return entries_of(table.get());
}

std::vector<MountEntry> parse_mount_table(const std::string& text, const char* name) {
    // The stream is opened for reading only, so the const_cast never leads to a write into text.
    const std::unique_ptr<FILE, StreamCloser> stream(
        fmemopen(const_cast<char*>(text.data()), text.size(), "r"));
    const std::unique_ptr<libmnt_table, TableDeleter> table(mnt_new_table());
    if (!stream || !table || mnt_table_parse_stream(table.get(), stream.get(), name) != 0) {
        return {};
    }
    return entries_of(table.get());
}

}  // namespace kestrel
