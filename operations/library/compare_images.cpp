#include "operations/library/compare_images.h"

#include <algorithm>

namespace kestrel {

Comparison compare_image_files(const std::string& first, const std::string& second,
                               Console console) {
    Comparison comparison;
    const ImageBytes a = read_image_file(first, console);
    if (a.failure) {
        comparison.unreadable = 0;
        comparison.failure = *a.failure;
        return comparison;
    }
    const ImageBytes b = read_image_file(second, console);
    if (b.failure) {
        comparison.unreadable = 1;
        comparison.failure = *b.failure;
        return comparison;
    }
    comparison.first = {std::uint32_t(a.bytes.size()), hash_image(a.bytes.data(), a.bytes.size())};
    comparison.second = {std::uint32_t(b.bytes.size()), hash_image(b.bytes.data(), b.bytes.size())};
    const auto common = std::uint32_t(std::min(a.bytes.size(), b.bytes.size()));
    comparison.diagnosis = diagnose_reads(console, a.bytes.data(), b.bytes.data(), common);
    return comparison;
}

}  // namespace kestrel
