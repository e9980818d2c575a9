#include "device/whole_file.h"

#include <new>

#include "device/regular_file.h"

namespace kestrel {
namespace {

WholeFile failed(WholeFileFailure failure) {
    return {{}, failure};
}

WholeFileFailure failure_of(const RegularFileRefusal& refused) {
    switch (refused.kind) {
        case RegularFileRefusal::Kind::Missing:
            return WholeFileFailure::Missing;
        case RegularFileRefusal::Kind::NotAFile:
            return WholeFileFailure::NotAFile;
        case RegularFileRefusal::Kind::Unreadable:
            break;
    }
    return WholeFileFailure::ReadFailed;
}

// Reads exactly `length` bytes; false at an error or an early end.
bool read_all(RegularFile& file, std::uint8_t* into, std::size_t length) {
    while (length > 0) {
        const std::optional<std::size_t> got = file.read(into, length);
        if (!got || *got == 0)
            return false;
        into += *got;
        length -= *got;
    }
    return true;
}

// True when the file ends where it was measured: one more byte read finds nothing.
bool at_end(RegularFile& file) {
    std::uint8_t extra = 0;
    const std::optional<std::size_t> got = file.read(&extra, 1);
    return got && *got == 0;
}

}  // namespace

WholeFile read_whole_file(const std::filesystem::path& path, std::uint64_t limit,
                          std::vector<std::uint8_t> buffer) {
    auto opened = RegularFile::open(path);
    if (const auto* refused = std::get_if<RegularFileRefusal>(&opened))
        return failed(failure_of(*refused));
    RegularFile& file = std::get<RegularFile>(opened);
    if (file.size() > limit)
        return failed(WholeFileFailure::TooLarge);
    WholeFile whole{std::move(buffer), std::nullopt};
    try {
        whole.bytes.resize(static_cast<std::size_t>(file.size()));
    } catch (const std::bad_alloc&) {
        return failed(WholeFileFailure::OutOfMemory);
    }
    // A file that shrank or grew meanwhile is not the one measured.
    if (!read_all(file, whole.bytes.data(), whole.bytes.size()) || !at_end(file))
        return failed(WholeFileFailure::ReadFailed);
    return whole;
}

}  // namespace kestrel
