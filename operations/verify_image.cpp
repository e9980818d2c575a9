#include "operations/verify_image.h"

#include <vector>

#include "operations/image_file.h"

namespace kestrel {

VerifyResult verify_image_file(const std::string& path, Console console, const DatLibrary* dats) {
    const ImageFile file = read_image_file(path, console);
    if (file.bytes.empty())
        return {std::nullopt, file.failure};
    const std::vector<std::uint8_t>& image = file.bytes;
    const std::uint64_t length = image.size();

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
