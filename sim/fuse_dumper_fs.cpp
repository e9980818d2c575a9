#define FUSE_USE_VERSION 35

#include "sim/fuse_dumper_fs.h"

#include <fuse_lowlevel.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::sim {
namespace {

// The file system has a fixed shape: the root and the three device files, each with an
// inode number of its own for the whole mount.
constexpr fuse_ino_t kCommandInode = 2;
constexpr fuse_ino_t kStatusInode = 3;
constexpr fuse_ino_t kRomInode = 4;

// The names and sizes of the files never change, and the client opens a file for every
// access: long timeouts spare each open a lookup and an attribute request.
constexpr double kCacheSeconds = 60;

// The device file an inode names, or an empty view.
std::string_view file_of(fuse_ino_t inode) {
    switch (inode) {
        case kCommandInode:
            return SimDumper::kCommandFile;
        case kStatusInode:
            return SimDumper::kStatusFile;
        case kRomInode:
            return SimDumper::kRomFile;
        default:
            return {};
    }
}

// The inode of a name in the root, or 0 when it names no device file.
fuse_ino_t inode_of(std::string_view name) {
    for (fuse_ino_t inode : {kCommandInode, kStatusInode, kRomInode}) {
        if (file_of(inode) == name) {
            return inode;
        }
    }
    return 0;
}

// The bytes written to "CMD.CMD". Opens are not seen (the kernel stops sending them), so a
// writer's stream of blocks is told apart by where its writes land: truncating the file
// or writing anywhere but right after the previous write begins a new stream, and a
// partial block left in the old one is handed over then.
class CommandFile {
  public:
    CommandFile(SimDumper& dumper, CommandLog& log) : dumper_(dumper), log_(log) {}

    // Carries out every block that this write completes. False when the dumper refused them.
    bool write(off_t offset, const std::uint8_t* data, std::size_t length) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stream_ || offset != next_offset_) {
            end_stream();
            stream_ = std::make_unique<CommandStream>(dumper_, log_);
        }
        next_offset_ = offset + static_cast<off_t>(length);
        return stream_->write(data, length);
    }

    // The file was truncated or the mount ends: the current stream is over.
    void end() {
        std::lock_guard<std::mutex> lock(mutex_);
        end_stream();
    }

  private:
    void end_stream() {
        if (stream_) {
            stream_->close();
            stream_.reset();
        }
    }

    SimDumper& dumper_;
    CommandLog& log_;
    std::mutex mutex_;
    std::unique_ptr<CommandStream> stream_;
    off_t next_offset_ = 0;
};

struct Served {
    SimDumper& dumper;
    CommandFile commands;
    std::time_t mounted_at;
    fuse_session* session = nullptr;
};

Served& served(fuse_req_t request) {
    return *static_cast<Served*>(fuse_req_userdata(request));
}

// The attributes of the root or a device file; false for an unknown inode.
bool attributes(const Served& state, fuse_ino_t inode, struct stat* st) {
    *st = {};
    st->st_ino = inode;
    st->st_uid = getuid();
    st->st_gid = getgid();
    st->st_mtime = st->st_atime = st->st_ctime = state.mounted_at;
    if (inode == FUSE_ROOT_ID) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return true;
    }
    std::string_view name = file_of(inode);
    if (name.empty()) {
        return false;
    }
    st->st_mode = S_IFREG | (inode == kCommandInode ? 0644 : 0444);
    st->st_nlink = 1;
    st->st_size = static_cast<off_t>(state.dumper.file_size(name));
    return true;
}

void reply_attributes(fuse_req_t request, fuse_ino_t inode) {
    struct stat st;
    if (!attributes(served(request), inode, &st)) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    fuse_reply_attr(request, &st, kCacheSeconds);
}

// The entry of a device file named in the root, filled in for a lookup or a create.
bool entry_of(fuse_req_t request, fuse_ino_t parent, const char* name, fuse_entry_param* entry) {
    *entry = {};
    entry->ino = parent == FUSE_ROOT_ID ? inode_of(name) : 0;
    entry->attr_timeout = kCacheSeconds;
    entry->entry_timeout = kCacheSeconds;
    return entry->ino != 0 && attributes(served(request), entry->ino, &entry->attr);
}

void fs_init(void*, fuse_conn_info* connection) {
    // Truncation of "CMD.CMD" must arrive as its own request: opens are not sent.
    connection->want &= ~FUSE_CAP_ATOMIC_O_TRUNC;
}

void fs_destroy(void* userdata) {
    static_cast<Served*>(userdata)->commands.end();
}

void fs_lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
    fuse_entry_param entry;
    if (!entry_of(request, parent, name, &entry)) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    fuse_reply_entry(request, &entry);
}

void fs_getattr(fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
    reply_attributes(request, inode);
}

void fs_setattr(fuse_req_t request, fuse_ino_t inode, struct stat*, int to_set, fuse_file_info*) {
    // "CMD.CMD" keeps no bytes: a command is carried out when it is written.
    if (inode != kCommandInode) {
        fuse_reply_err(request, inode == FUSE_ROOT_ID ? EPERM : EACCES);
        return;
    }
    if (to_set & FUSE_SET_ATTR_SIZE) {
        served(request).commands.end();
    }
    reply_attributes(request, inode);
}

void fs_readdir(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset, fuse_file_info*) {
    if (inode != FUSE_ROOT_ID) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    struct Listed {
        const char* name;
        fuse_ino_t inode;
        mode_t type;
    };
    const std::string command(SimDumper::kCommandFile), status(SimDumper::kStatusFile),
        rom(SimDumper::kRomFile);
    const Listed listing[] = {{".", FUSE_ROOT_ID, S_IFDIR},
                              {"..", FUSE_ROOT_ID, S_IFDIR},
                              {command.c_str(), kCommandInode, S_IFREG},
                              {status.c_str(), kStatusInode, S_IFREG},
                              {rom.c_str(), kRomInode, S_IFREG}};
    std::vector<char> buffer(size);
    std::size_t used = 0;
    const off_t count = static_cast<off_t>(std::size(listing));
    for (off_t next = offset; next < count; ++next) {
        struct stat st = {};
        st.st_ino = listing[next].inode;
        st.st_mode = listing[next].type;
        std::size_t needed = fuse_add_direntry(request, buffer.data() + used, size - used,
                                               listing[next].name, &st, next + 1);
        if (needed > size - used) {
            break;
        }
        used += needed;
    }
    fuse_reply_buf(request, buffer.data(), used);
}

void fs_open(fuse_req_t request, fuse_ino_t, fuse_file_info*) {
    // Nothing is kept per open file: with this answer the kernel opens and releases the
    // files by itself from now on, sparing each access two round trips.
    fuse_reply_err(request, ENOSYS);
}

void fs_create(fuse_req_t request, fuse_ino_t parent, const char* name, mode_t,
               fuse_file_info* fi) {
    fuse_entry_param entry;
    if (!entry_of(request, parent, name, &entry) || entry.ino != kCommandInode) {
        fuse_reply_err(request, EACCES);
        return;
    }
    fi->fh = 0;
    fi->direct_io = 1;
    fi->keep_cache = 0;
    served(request).commands.end();
    fuse_reply_create(request, &entry, fi);
}

void fs_read(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset, fuse_file_info*) {
    std::string_view name = file_of(inode);
    if (name.empty() || offset < 0) {
        fuse_reply_err(request, inode == FUSE_ROOT_ID ? EISDIR : ENOENT);
        return;
    }
    // Reads come one after another on a worker thread: its buffer is reused.
    thread_local std::vector<char> buffer;
    buffer.resize(size);
    long count = served(request).dumper.read_file(name, static_cast<std::uint64_t>(offset),
                                                  buffer.data(), size);
    if (count < 0) {
        fuse_reply_err(request, EIO);
        return;
    }
    fuse_reply_buf(request, buffer.data(), static_cast<std::size_t>(count));
}

void fs_write(fuse_req_t request, fuse_ino_t inode, const char* data, size_t size, off_t offset,
              fuse_file_info*) {
    if (inode != kCommandInode) {
        fuse_reply_err(request, EACCES);
        return;
    }
    Served& state = served(request);
    bool carried_out =
        state.commands.write(offset, reinterpret_cast<const std::uint8_t*>(data), size);
    // A reader that does not bypass the page cache must see the cartridge's new state, so
    // the cached pages of the files that show it go before the write returns. This waits
    // only on pages being read in, which other worker threads serve meanwhile.
    for (fuse_ino_t shown : {kStatusInode, kRomInode}) {
        fuse_lowlevel_notify_inval_inode(state.session, shown, 0, 0);
    }
    if (!carried_out) {
        fuse_reply_err(request, EIO);
        return;
    }
    fuse_reply_write(request, size);
}

void fs_fsync(fuse_req_t request, fuse_ino_t, int, fuse_file_info*) {
    // Blocks are carried out while their write is served; nothing is left to flush.
    fuse_reply_err(request, 0);
}

fuse_lowlevel_ops dumper_operations() {
    fuse_lowlevel_ops ops{};
    ops.init = fs_init;
    ops.destroy = fs_destroy;
    ops.lookup = fs_lookup;
    ops.getattr = fs_getattr;
    ops.setattr = fs_setattr;
    ops.readdir = fs_readdir;
    ops.open = fs_open;
    ops.create = fs_create;
    ops.read = fs_read;
    ops.write = fs_write;
    ops.fsync = fs_fsync;
    return ops;
}

// Mount options take a comma-separated list, so commas and backslashes in the label are
// escaped.
std::string escaped_option(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == ',' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

const char* console_text(Console console) {
    return console == Console::MD ? "MD" : "SMS";
}

}  // namespace

int serve_dumper(SimDumper& dumper, CommandLog& log, const SimOptions& options) {
    Served state{dumper, CommandFile(dumper, log), std::time(nullptr)};
    std::string mount_options = "fsname=" + escaped_option(options.label) + ",subtype=kestrel-sim";
    std::vector<std::string> words = {"kestrel-sim", "-o", mount_options};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());

    const fuse_lowlevel_ops ops = dumper_operations();
    fuse_session* session = fuse_session_new(&args, &ops, sizeof(ops), &state);
    fuse_opt_free_args(&args);
    if (session == nullptr) {
        std::fprintf(stderr, "kestrel-sim: cannot set up the file system\n");
        return 1;
    }
    state.session = session;
    // The handlers are in place before the mount, so that a signal sent as soon as the
    // mount shows still unmounts. libfuse leaves alone a signal that was ignored at start,
    // as it is in a program started in the background by a script: reset them first.
    for (int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
        std::signal(signal_number, SIG_DFL);
    }
    if (fuse_set_signal_handlers(session) != 0 ||
        fuse_session_mount(session, options.mount_point.c_str()) != 0) {
        std::fprintf(stderr, "kestrel-sim: cannot mount at %s\n", options.mount_point.c_str());
        fuse_remove_signal_handlers(session);
        fuse_session_destroy(session);
        return 1;
    }
    std::fprintf(stderr, "kestrel-sim: %s cartridge of %zu bytes mounted at %s as \"%s\"\n",
                 console_text(options.console), dumper.rom().size(), options.mount_point.c_str(),
                 options.label.c_str());
    int exit_code = 1;
    if (fuse_daemonize(options.foreground ? 1 : 0) == 0) {
        // Several workers, so that a read waited on while a write drops cached pages is
        // still served. The loop ends with 0 when unmounted, a signal number when stopped,
        // -errno on failure.
        fuse_loop_config config{};
        config.clone_fd = 0;
        config.max_idle_threads = 4;
        exit_code = fuse_session_loop_mt(session, &config) >= 0 ? 0 : 1;
    }
    fuse_remove_signal_handlers(session);
    fuse_session_unmount(session);
    fuse_session_destroy(session);
    return exit_code;
}

}  // namespace kestrel::sim
