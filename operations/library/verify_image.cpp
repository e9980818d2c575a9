/*
 * Turns an image file on disk into a verdict in two separate steps: reading its bytes under the
 * console's size limit, then judging them against hashes the caller supplies. Failures of the
 * reading layer are translated into this layer's own values. The two steps share no state, so a
 * caller may run them apart.
 */
#include "operations/library/verify_image.h"

#include "cartridge/md_header.h"
#include "cartridge/md_text.h"
#include "device/whole_file.h"

namespace kestrel {
namespace {

VerifyFailure verify_failure(WholeFileFailure failure) {
    switch (failure) {
        case WholeFileFailure::Missing:
            return VerifyFailure::Missing;
        case WholeFileFailure::NotAFile:
            return VerifyFailure::NotAFile;
        case WholeFileFailure::TooLarge:
            return VerifyFailure::TooLarge;
        case WholeFileFailure::OutOfMemory:
            return VerifyFailure::OutOfMemory;
        case WholeFileFailure::ReadFailed:
            break;
    }
    // ReadFailed leaves the switch by its break and lands here, so a value outside the listed
    // cases also counts as a failed read.
    return VerifyFailure::ReadFailed;
}

std::string md_title(const std::vector<std::uint8_t>& image) {
    const std::optional<MdHeader> header = parse_md_header(image.data(), image.size());
    if (!header)
        return {};
    const std::string& raw =
        header->overseas_title.empty() ? header->domestic_title : header->overseas_title;
    // Text that cannot be converted gives the same empty title as a header that does not parse.
    return md_text_to_utf8(raw).value_or(std::string());
}

}  // namespace

// MD gives 16777216 bytes, any other console 4194304; both fit the 32-bit size a verdict holds.
std::uint64_t largest_image(Console console) {
    return console == Console::MD ? 16u * 1024 * 1024 : 4u * 1024 * 1024;
}

ImageBytes read_image_file(const std::string& path, Console console,
                           std::vector<std::uint8_t> buffer) {
    WholeFile file =
        read_whole_file(std::filesystem::u8path(path), largest_image(console), std::move(buffer));
    if (file.failure)
        return {{}, verify_failure(*file.failure)};
    // An empty file is read without failure, so it has to be told apart here.
    if (file.bytes.empty())
        return {{}, VerifyFailure::Empty};
    return {std::move(file.bytes), std::nullopt};
}

ImageVerdict judge_image(Console console, const std::vector<std::uint8_t>& image,
                         ImageHashes hashes, const DatLibrary* dats) {
    ImageVerdict verdict;
    verdict.size = static_cast<std::uint32_t>(image.size());
    // The parameter is moved from here, so the steps below take the hashes from the verdict.
    verdict.hashes = std::move(hashes);
    const DatLookup lookup =
        dats ? dats->lookup(console, verdict.size, verdict.hashes) : DatLookup{};
    if (lookup.match)
        verdict.dat = dat_verified(*lookup.match);
    for (const DatConflict& conflict : lookup.conflicts)
        verdict.conflicts.push_back(dat_conflict_found(conflict));
    verdict.checks = check_image(console, image.data(), verdict.size, verdict.hashes.crc32);
    verdict.witness = witness_of(verdict.checks, lookup);
    if (console == Console::MD)
        verdict.title = md_title(image);
    return verdict;
}

}  // namespace kestrel
