#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "catalog/dat_file.h"
#include "catalog/dat_file_source.h"

namespace kestrel {
namespace {

std::string system_reason(int error) {
    return std::generic_category().message(error);
}

class PosixDatFile : public DatSource {
  public:
    PosixDatFile(int descriptor, std::uint64_t size)
        : descriptor_(descriptor), size_(size), buffer_(kDatFilePiece) {}
    ~PosixDatFile() override { close(descriptor_); }
    PosixDatFile(const PosixDatFile&) = delete;
    PosixDatFile& operator=(const PosixDatFile&) = delete;

    std::string_view next_piece() override {
        if (failure_) {
            return {};
        }
        ssize_t got;
        do {
            got = read(descriptor_, buffer_.data(), buffer_.size());
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            failure_ = "cannot read the file: " + system_reason(errno);
            return {};
        }
        read_ += static_cast<std::uint64_t>(got);
        if (read_ > size_) {
            failure_ = "the file changed while it was read";
            return {};
        }
        return std::string_view(buffer_.data(), static_cast<std::size_t>(got));
    }
    std::optional<std::string> failure() const override { return failure_; }
    std::uint64_t size() const override { return size_; }

  private:
    int descriptor_;
    std::uint64_t size_;
    std::uint64_t read_ = 0;
    std::vector<char> buffer_;
    std::optional<std::string> failure_;
};

std::string kind_refused(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder, not a DAT file";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO, not a DAT file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device, not a DAT file";
    }
    return "not a regular file";
}

}  // namespace

std::variant<std::unique_ptr<DatSource>, std::string> open_dat_file(
    const std::filesystem::path& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return "cannot read the file: " + system_reason(errno);
    }
    struct stat status {};
    std::string refused;
    if (fstat(descriptor, &status) != 0) {
        refused = "cannot read the file: " + system_reason(errno);
    } else if (!S_ISREG(status.st_mode)) {
        refused = kind_refused(status.st_mode);
    } else if (static_cast<std::uintmax_t>(status.st_size) > kMaxDatFileBytes) {
        refused = std::to_string(status.st_size) + " bytes, more than the " +
                  std::to_string(kMaxDatFileBytes >> 20) + " MiB a DAT file may have";
    } else {
        // A regular file: reads wait for the disk as they should.
        const int flags = fcntl(descriptor, F_GETFL);
        if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            refused = "cannot read the file: " + system_reason(errno);
        }
    }
    if (!refused.empty()) {
        close(descriptor);
        return refused;
    }
    return std::make_unique<PosixDatFile>(descriptor, static_cast<std::uint64_t>(status.st_size));
}

}  // namespace kestrel
