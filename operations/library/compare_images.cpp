/*
 * Turns two paths into image descriptions, reads their bytes, then hashes both and diagnoses where
 * they differ. A failure in either file ends the comparison at once, leaving the sizes, hashes and
 * diagnosis at their defaults. The first image settles the console, which the second is then read
 * as.
 */
#include "operations/library/compare_images.h"

#include <algorithm>

namespace kestrel {

namespace {

// The image `path` names, as `console`'s else as its extension's.
ImageFile image_named(const std::string& path, std::optional<Console> console) {
    if (is_archive_name(path))
        return single_archive_image(path, console);
    return {path,
            console.value_or(console_of_extension(path).value_or(Console::MD)),
            0,
            std::nullopt,
            std::nullopt,
            std::nullopt};
}

// A failure already found while naming the image is passed on as a read failure, so the caller has
// one place to check.
ImageBytes read_named(const ImageFile& file) {
    if (file.failure)
        return {{}, file.failure};
    return read_image(file);
}

}  // namespace

Comparison compare_image_files(const std::string& first, const std::string& second,
                               std::optional<Console> console) {
    Comparison comparison;
    const ImageFile first_image = image_named(first, console);
    comparison.console = first_image.console;
    const ImageBytes a = read_named(first_image);
    if (a.failure) {
        comparison.unreadable = 0;
        comparison.failure = *a.failure;
        return comparison;
    }
    // Takes the console settled above, whatever this file's own extension says.
    const ImageBytes b = read_named(image_named(second, comparison.console));
    if (b.failure) {
        comparison.unreadable = 1;
        comparison.failure = *b.failure;
        return comparison;
    }
    comparison.first = {std::uint32_t(a.bytes.size()), hash_image(a.bytes.data(), a.bytes.size())};
    comparison.second = {std::uint32_t(b.bytes.size()), hash_image(b.bytes.data(), b.bytes.size())};
    // With files of 512 and 1024 bytes, only the first 512 of each are diagnosed; the sizes show
    // the rest.
    const auto common = std::uint32_t(std::min(a.bytes.size(), b.bytes.size()));
    comparison.diagnosis =
        diagnose_reads(comparison.console, a.bytes.data(), b.bytes.data(), common);
    return comparison;
}

}  // namespace kestrel
