#define FUSE_USE_VERSION 35

#include "sim/fuse_dumper_fs.h"

#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::sim {
namespace {

struct Served {
    SimDumper& dumper;
    CommandLog& log;
    std::time_t mounted_at;
};

Served& served() {
    return *static_cast<Served*>(fuse_get_context()->private_data);
}

// The device file a path names, or an empty view when it names none.
std::string_view device_file(const char* path) {
    if (path[0] != '/') {
        return {};
    }
    std::string_view name(path + 1);
    return SimDumper::is_device_file(name) ? name : std::string_view{};
}

bool is_command_file(std::string_view name) {
    return name == SimDumper::kCommandFile;
}

void* fs_init(fuse_conn_info*, fuse_config* config) {
    // No cached data: a read after a command must see the cartridge's new state, and the
    // client opens its files with O_DIRECT, which needs direct I/O.
    config->direct_io = 1;
    config->kernel_cache = 0;
    config->auto_cache = 0;
    // The names and sizes of the three files never change, and the client opens a file for
    // every access: caching them spares each open a lookup and an attribute request.
    config->entry_timeout = 60;
    config->attr_timeout = 60;
    config->negative_timeout = 0;
    return fuse_get_context()->private_data;
}

int fs_getattr(const char* path, struct stat* st, fuse_file_info*) {
    *st = {};
    st->st_uid = getuid();
    st->st_gid = getgid();
    st->st_mtime = st->st_atime = st->st_ctime = served().mounted_at;
    if (std::string_view(path) == "/") {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    std::string_view name = device_file(path);
    if (name.empty()) {
        return -ENOENT;
    }
    st->st_mode = S_IFREG | (is_command_file(name) ? 0644 : 0444);
    st->st_nlink = 1;
    st->st_size = static_cast<off_t>(served().dumper.file_size(name));
    return 0;
}

int fs_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
    if (std::string_view(path) != "/") {
        return -ENOTDIR;
    }
    const auto none = static_cast<fuse_fill_dir_flags>(0);
    fill(buffer, ".", nullptr, 0, none);
    fill(buffer, "..", nullptr, 0, none);
    for (std::string_view name :
         {SimDumper::kCommandFile, SimDumper::kStatusFile, SimDumper::kRomFile}) {
        fill(buffer, std::string(name).c_str(), nullptr, 0, none);
    }
    return 0;
}

// Opens a device file; "CMD.CMD" alone may be written, and each writer gets its own
// stream of blocks.
int open_device_file(const char* path, fuse_file_info* fi) {
    std::string_view name = device_file(path);
    if (name.empty()) {
        return -ENOENT;
    }
    fi->direct_io = 1;
    fi->keep_cache = 0;
    fi->fh = 0;
    if ((fi->flags & O_ACCMODE) != O_RDONLY) {
        if (!is_command_file(name)) {
            return -EACCES;
        }
        fi->fh = reinterpret_cast<std::uint64_t>(new CommandStream(served().dumper, served().log));
    }
    return 0;
}

int fs_open(const char* path, fuse_file_info* fi) {
    return open_device_file(path, fi);
}

int fs_create(const char* path, mode_t, fuse_file_info* fi) {
    if (!is_command_file(device_file(path))) {
        return -EACCES;
    }
    return open_device_file(path, fi);
}

int fs_truncate(const char* path, off_t, fuse_file_info*) {
    // "CMD.CMD" keeps no bytes: a command is carried out when it is written.
    return is_command_file(device_file(path)) ? 0 : -EACCES;
}

int fs_read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
    std::string_view name = device_file(path);
    if (name.empty() || offset < 0) {
        return -ENOENT;
    }
    long count = served().dumper.read_file(name, static_cast<std::uint64_t>(offset), buffer, size);
    return count < 0 ? -EIO : static_cast<int>(count);
}

int fs_write(const char*, const char* data, size_t size, off_t, fuse_file_info* fi) {
    auto* stream = reinterpret_cast<CommandStream*>(fi->fh);
    if (stream == nullptr) {
        return -EBADF;
    }
    if (!stream->write(reinterpret_cast<const std::uint8_t*>(data), size)) {
        return -EIO;
    }
    return static_cast<int>(size);
}

int fs_fsync(const char*, int, fuse_file_info*) {
    // Blocks are carried out while their write is served; nothing is left to flush.
    return 0;
}

int fs_release(const char*, fuse_file_info* fi) {
    auto* stream = reinterpret_cast<CommandStream*>(fi->fh);
    if (stream != nullptr) {
        stream->close();
        delete stream;
    }
    return 0;
}

fuse_operations dumper_operations() {
    fuse_operations ops{};
    ops.init = fs_init;
    ops.getattr = fs_getattr;
    ops.readdir = fs_readdir;
    ops.open = fs_open;
    ops.create = fs_create;
    ops.truncate = fs_truncate;
    ops.read = fs_read;
    ops.write = fs_write;
    ops.fsync = fs_fsync;
    ops.release = fs_release;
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
    Served state{dumper, log, std::time(nullptr)};
    std::string mount_options = "fsname=" + escaped_option(options.label) + ",subtype=kestrel-sim";
    std::vector<std::string> words = {"kestrel-sim", "-o", mount_options};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());

    const fuse_operations ops = dumper_operations();
    fuse* fs = fuse_new(&args, &ops, sizeof(ops), &state);
    fuse_opt_free_args(&args);
    if (fs == nullptr) {
        std::fprintf(stderr, "kestrel-sim: cannot set up the file system\n");
        return 1;
    }
    // The handlers are in place before the mount, so that a signal sent as soon as the
    // mount shows still unmounts. libfuse leaves alone a signal that was ignored at start,
    // as it is in a program started in the background by a script: reset them first.
    for (int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
        std::signal(signal_number, SIG_DFL);
    }
    fuse_session* session = fuse_get_session(fs);
    if (fuse_set_signal_handlers(session) != 0 ||
        fuse_mount(fs, options.mount_point.c_str()) != 0) {
        std::fprintf(stderr, "kestrel-sim: cannot mount at %s\n", options.mount_point.c_str());
        fuse_remove_signal_handlers(session);
        fuse_destroy(fs);
        return 1;
    }
    std::fprintf(stderr, "kestrel-sim: %s cartridge of %zu bytes mounted at %s as \"%s\"\n",
                 console_text(options.console), dumper.rom().size(), options.mount_point.c_str(),
                 options.label.c_str());
    int exit_code = 1;
    if (fuse_daemonize(options.foreground ? 1 : 0) == 0) {
        // The loop ends with 0 when unmounted, a signal number when stopped, -errno on failure.
        exit_code = fuse_loop(fs) >= 0 ? 0 : 1;
    }
    fuse_remove_signal_handlers(session);
    fuse_unmount(fs);
    fuse_destroy(fs);
    return exit_code;
}

}  // namespace kestrel::sim
