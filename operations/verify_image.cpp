#include "operations/verify_image.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>
#include <vector>

namespace kestrel {
namespace {

// The largest image a cartridge of the console can hold: its address space.
std::uint64_t largest_image(Console console) {
    return console == Console::MD ? 16u * 1024 * 1024 : 4u * 1024 * 1024;
}

VerifyResult failed(VerifyFailure failure) {
    return {std::nullopt, failure};
}

}  // namespace

VerifyResult verify_image_file(const std::string& path, Console console, const DatLibrary* dats) {
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return failed(VerifyFailure::Missing);
    if (error)
        return failed(VerifyFailure::ReadFailed);
    if (status.type() != std::filesystem::file_type::regular)
        return failed(VerifyFailure::NotAFile);
    const std::uintmax_t length = std::filesystem::file_size(file, error);
    if (error)
        return failed(VerifyFailure::ReadFailed);
    if (length > largest_image(console))
        return failed(VerifyFailure::TooLarge);
    if (length == 0)
        return failed(VerifyFailure::Empty);

    std::vector<std::uint8_t> image;
    try {
        image.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return failed(VerifyFailure::OutOfMemory);
    }
    std::ifstream in(file, std::ios::binary);
    // One byte more than the size said: a file that grew meanwhile is not the one measured.
    char extra = 0;
    if (!in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(length)) ||
        in.read(&extra, 1))
        return failed(VerifyFailure::ReadFailed);

    ImageVerdict verdict;
    verdict.size = static_cast<std::uint32_t>(length);
    verdict.hashes = hash_image(image.data(), image.size());
    const DatLookup lookup =
        dats ? dats->lookup(console, verdict.size, verdict.hashes) : DatLookup{};
    if (lookup.match)
        verdict.dat = dat_verified(*lookup.match);
    for (const DatConflict& conflict : lookup.conflicts)
        verdict.conflicts.push_back(dat_conflict_found(conflict));
    verdict.checks = check_image(console, image.data(), verdict.size, verdict.hashes.crc32);
    verdict.witness = witness_of(verdict.checks, lookup);
    return {std::move(verdict), VerifyFailure::ReadFailed};
}

}  // namespace kestrel
