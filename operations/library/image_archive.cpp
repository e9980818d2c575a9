#include "operations/library/image_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <new>
#include <variant>

#include "device/regular_file.h"
#include "operations/library/sevenzip_coders.h"
#include "operations/library/zip_directory.h"

namespace kestrel {
namespace {

// What libarchive is handed at a time, and what an entry is expanded by at a time.
constexpr std::size_t kBlock = 256 * 1024;

std::string lower_extension(const std::string& path) {
    const std::size_t dot = path.find_last_of("./\\");
    if (dot == std::string::npos || path[dot] != '.')
        return {};
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

VerifyFailure failure_of(const RegularFileRefusal& refused) {
    switch (refused.kind) {
        case RegularFileRefusal::Kind::Missing:
            return VerifyFailure::Missing;
        case RegularFileRefusal::Kind::NotAFile:
            return VerifyFailure::NotAFile;
        case RegularFileRefusal::Kind::Unreadable:
            break;
    }
    return VerifyFailure::ReadFailed;
}

// What libarchive's complaint comes to. Its messages are all it says: an encrypted entry or
// directory, a CRC that does not match, or anything else it could not read.
VerifyFailure failure_of_message(const char* message, VerifyFailure otherwise) {
    const std::string text = message ? message : "";
    if (text.find("ncrypt") != std::string::npos || text.find("assphrase") != std::string::npos)
        return VerifyFailure::Encrypted;
    if (text.find("CRC") != std::string::npos)
        return VerifyFailure::EntryBadCrc;
    return otherwise;
}

// One archive opened for reading: libarchive reads it through the regular file opened here,
// so that a FIFO never makes it wait, and with a seek, so that a zip is read from its
// central directory.
class OpenArchive {
  public:
    // The archive at `path`, or why it is not one that can be read.
    static std::variant<std::unique_ptr<OpenArchive>, VerifyFailure> open(const std::string& path) {
        auto opened = RegularFile::open(std::filesystem::u8path(path));
        if (const auto* refused = std::get_if<RegularFileRefusal>(&opened))
            return failure_of(*refused);
        std::unique_ptr<OpenArchive> archive(
            new OpenArchive(std::move(std::get<RegularFile>(opened))));
        if (!archive->reader_ || !archive->block_)
            return VerifyFailure::OutOfMemory;
        if (const std::optional<VerifyFailure> refused = archive->memory_refusal())
            return *refused;
        archive_read_support_format_zip(archive->reader_);
        archive_read_support_format_7zip(archive->reader_);
        archive_read_set_callback_data(archive->reader_, archive.get());
        archive_read_set_read_callback(archive->reader_, &OpenArchive::read);
        archive_read_set_seek_callback(archive->reader_, &OpenArchive::seek);
        archive_read_set_skip_callback(archive->reader_, &OpenArchive::skip);
        if (archive_read_open1(archive->reader_) != ARCHIVE_OK)
            return failure_of_message(archive_error_string(archive->reader_),
                                      VerifyFailure::ArchiveNotRead);
        return archive;
    }

    ~OpenArchive() {
        if (reader_)
            archive_read_free(reader_);
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;

    struct archive* reader() {
        return reader_;
    }
    RegularFile& file() { return file_; }

  private:
    explicit OpenArchive(RegularFile file)
        : file_(std::move(file)),
          reader_(archive_read_new()),
          block_(new (std::nothrow) std::uint8_t[kBlock]) {}

    // A 7z's coders need no more memory than an image can: a dictionary of gigabytes
    // that libarchive would ask of the system is refused before it reads (sevenzip_coders.h).
    std::optional<VerifyFailure> memory_refusal() {
        const std::optional<VerifyFailure> refused = sevenzip_memory_refusal(file_);
        if (!refused && !file_.seek(0))
            return VerifyFailure::ReadFailed;
        return refused;
    }

    static la_ssize_t read(struct archive* reader, void* self, const void** block) {
        auto& archive = *static_cast<OpenArchive*>(self);
        const std::optional<std::size_t> got = archive.file_.read(archive.block_.get(), kBlock);
        if (!got) {
            archive_set_error(reader, EIO, "%s", archive.file_.error().c_str());
            return -1;
        }
        archive.position_ += *got;
        *block = archive.block_.get();
        return static_cast<la_ssize_t>(*got);
    }

    static la_int64_t seek(struct archive* reader, void* self, la_int64_t offset, int whence) {
        auto& archive = *static_cast<OpenArchive*>(self);
        const auto size = static_cast<la_int64_t>(archive.file_.size());
        const la_int64_t from = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? static_cast<la_int64_t>(archive.position_)
                                                     : size;
        const la_int64_t target = from + offset;
        if (target < 0 || target > size || !archive.file_.seek(std::uint64_t(target))) {
            archive_set_error(reader, EINVAL, "seek outside the file");
            return ARCHIVE_FATAL;
        }
        archive.position_ = std::uint64_t(target);
        return target;
    }

    static la_int64_t skip(struct archive* reader, void* self, la_int64_t request) {
        auto& archive = *static_cast<OpenArchive*>(self);
        const la_int64_t left = static_cast<la_int64_t>(archive.file_.size() - archive.position_);
        const la_int64_t skipped =
            std::clamp<la_int64_t>(request, 0, std::max<la_int64_t>(left, 0));
        if (seek(reader, self, skipped, SEEK_CUR) < 0)
            return 0;
        return skipped;
    }

    RegularFile file_;
    struct archive* reader_;
    std::unique_ptr<std::uint8_t[]> block_;
    std::uint64_t position_ = 0;
};

ArchiveEntry entry_of(struct archive_entry* header, std::size_t index) {
    ArchiveEntry entry;
    entry.index = index;
    const char* utf8 = archive_entry_pathname_utf8(header);
    const char* name = utf8 ? utf8 : archive_entry_pathname(header);
    entry.name = name ? name : "";
    if (archive_entry_size_is_set(header) && archive_entry_size(header) >= 0)
        entry.size = std::uint64_t(archive_entry_size(header));
    entry.encrypted = archive_entry_is_encrypted(header) != 0;
    return entry;
}

// Expands the entry the reader stands at into `bytes`, at most `limit` of them.
std::optional<VerifyFailure> expand(struct archive* reader, const ArchiveEntry& entry,
                                    std::uint64_t limit, std::vector<std::uint8_t>& bytes) {
    if (entry.encrypted)
        return VerifyFailure::Encrypted;
    if (entry.size && *entry.size > limit)
        return VerifyFailure::EntryTooLarge;
    std::size_t used = 0;
    try {
        if (entry.size)
            bytes.reserve(std::size_t(*entry.size));
        for (;;) {
            // One byte past the limit tells an entry that is too large.
            const std::size_t wanted = std::min<std::uint64_t>(kBlock, limit + 1 - used);
            bytes.resize(used + wanted);
            const la_ssize_t got = archive_read_data(reader, bytes.data() + used, wanted);
            if (got < 0)
                return failure_of_message(archive_error_string(reader),
                                          VerifyFailure::EntryUnreadable);
            if (got == 0)
                break;
            used += std::size_t(got);
            if (used > limit)
                return VerifyFailure::EntryTooLarge;
        }
    } catch (const std::bad_alloc&) {
        return VerifyFailure::OutOfMemory;
    }
    bytes.resize(used);
    // An entry that holds less than the archive says it does is damaged, even where the
    // format's reader did not say so.
    if (entry.size && *entry.size != used)
        return VerifyFailure::EntryUnreadable;
    if (used == 0)
        return VerifyFailure::Empty;
    return std::nullopt;
}

}  // namespace

bool is_archive_name(const std::string& path) {
    const std::string extension = lower_extension(path);
    return extension == ".zip" || extension == ".7z";
}

ArchiveListing list_archive(const std::string& path) {
    auto opened = OpenArchive::open(path);
    if (const auto* failure = std::get_if<VerifyFailure>(&opened))
        return {{}, *failure};
    OpenArchive& archive = *std::get<std::unique_ptr<OpenArchive>>(opened);
    ArchiveListing listing;
    struct archive_entry* header = nullptr;
    for (std::size_t index = 0;; ++index) {
        const int read = archive_read_next_header(archive.reader(), &header);
        if (read == ARCHIVE_EOF)
            break;
        if (read < ARCHIVE_WARN)
            return {{},
                    failure_of_message(archive_error_string(archive.reader()),
                                       VerifyFailure::ArchiveNotRead)};
        if (archive_entry_filetype(header) == AE_IFREG)
            listing.entries.push_back(entry_of(header, index));
    }
    // The CRC-32s the zip's central directory lists, read apart: libarchive keeps them to
    // itself.
    if (lower_extension(path) == ".zip" && archive.file().seek(0))
        add_zip_crcs(archive.file(), listing.entries);
    return listing;
}

ImageBytes read_archive_entry(const std::string& path, const ArchiveEntry& entry,
                              std::uint64_t limit, std::vector<std::uint8_t> buffer) {
    auto opened = OpenArchive::open(path);
    if (const auto* failure = std::get_if<VerifyFailure>(&opened))
        return {{}, *failure};
    OpenArchive& archive = *std::get<std::unique_ptr<OpenArchive>>(opened);
    struct archive_entry* header = nullptr;
    for (std::size_t index = 0; index <= entry.index; ++index) {
        const int read = archive_read_next_header(archive.reader(), &header);
        if (read == ARCHIVE_EOF)
            return {{}, VerifyFailure::EntryUnreadable};
        if (read < ARCHIVE_WARN)
            return {{},
                    failure_of_message(archive_error_string(archive.reader()),
                                       VerifyFailure::ArchiveNotRead)};
    }
    // The archive changed since it was listed: its entry is not the one asked for.
    if (entry_of(header, entry.index).name != entry.name)
        return {{}, VerifyFailure::EntryUnreadable};
    ImageBytes image{std::move(buffer), std::nullopt};
    image.bytes.clear();
    image.failure = expand(archive.reader(), entry_of(header, entry.index), limit, image.bytes);
    if (image.failure)
        image.bytes.clear();
    return image;
}

}  // namespace kestrel
