#pragma once
// Checking an image file already on disk, no dumper needed: its size, its four hashes, the
// header's checksum, the catalogue and the DATs, by the same rules as a dump's checks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/dat_library.h"
#include "device/console.h"
#include "device/image_hashes.h"
#include "operations/image_checks.h"
#include "operations/image_file.h"
#include "operations/verification_events.h"

namespace kestrel {

// What the checks found of one image file.
struct ImageVerdict {
    std::uint32_t size = 0;
    ImageHashes hashes;
    ImageChecks checks;
    std::optional<DatVerified> dat;           // the DAT entry that verifies it
    std::vector<DatConflictFound> conflicts;  // entries whose CRC-32 alone agrees
    DumpWitness witness = DumpWitness::Nothing;
};

struct VerifyResult {
    std::optional<ImageVerdict> verdict;  // none when the file could not be checked
    VerifyFailure failure = VerifyFailure::ReadFailed;
};

// Checks the image file at `path` (the file system's bytes; UTF-8 on Windows) as `console`'s,
// against `dats` when given. Files that are not regular files, and those larger than the
// console's address space, are refused before they are read.
VerifyResult verify_image_file(const std::string& path, Console console, const DatLibrary* dats);

}  // namespace kestrel
