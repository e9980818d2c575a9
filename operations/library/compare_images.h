#pragma once
// Comparing two image files of one cartridge (two dumps, or a dump and a known-good image):
// their sizes and hashes, and the contact diagnosis of where they differ.

#include <cstdint>
#include <optional>
#include <string>

#include "device/console.h"
#include "device/image_hashes.h"
#include "operations/diagnosis/contact_diagnosis.h"
#include "operations/library/image_files.h"
#include "operations/library/verify_image.h"

namespace kestrel {

// One of the two files.
struct ComparedFile {
    std::uint32_t size = 0;
    ImageHashes hashes;
};

struct Comparison {
    Console console = Console::MD;  // the images were compared as this console's
    // Which file could not be read (0 the first, 1 the second) and why; none when both were.
    std::optional<int> unreadable;
    VerifyFailure failure = VerifyFailure::ReadFailed;
    ComparedFile first;
    ComparedFile second;
    // The diagnosis of the bytes both files hold (the shorter one's size), the first file
    // as the read and the second as the other image.
    Diagnosis diagnosis;
};

// Reads both files and compares them as `console`'s images, else as the first image's
// extension's console. A file is a plain image, or an archive (.zip, .7z) that holds one
// image (single_archive_image).
Comparison compare_image_files(const std::string& first, const std::string& second,
                               std::optional<Console> console);

}  // namespace kestrel
