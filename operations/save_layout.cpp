/*
 * Converts between save bytes and the file layouts, in memory only. Encoding follows the layout it
 * is given, while decoding infers one from the file's size and, at twice the save size, from its
 * contents.
 */
#include "operations/save_layout.h"

#include <algorithm>

namespace kestrel {
namespace {

constexpr std::uint8_t kFill = 0xFF;  // what an unused bus lane reads as

// The file must hold at least 2 * `bytes` bytes; the caller checks the size first.
bool every_pair_doubled(const std::vector<std::uint8_t>& file, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; ++i) {
        if (file[2 * i] != file[2 * i + 1])
            return false;
    }
    return true;
}

// The odd byte of each of the first `bytes` words: the save byte in every wide layout.
std::vector<std::uint8_t> odd_bytes(const std::vector<std::uint8_t>& file, std::uint32_t bytes) {
    std::vector<std::uint8_t> save(bytes);
    for (std::uint32_t i = 0; i < bytes; ++i)
        save[i] = file[2 * i + 1];
    return save;
}

}  // namespace

std::vector<std::uint8_t> encode_save(const std::vector<std::uint8_t>& save, SaveLayout layout) {
    if (layout == SaveLayout::Packed)
        return save;
    // Starting from the fill value leaves OddBytes only its odd offsets to write: 12 34 becomes FF
    // 12 FF 34, and 12 12 34 34 when doubled.
    std::vector<std::uint8_t> file(2 * save.size(), kFill);
    for (std::size_t i = 0; i < save.size(); ++i) {
        file[2 * i + 1] = save[i];
        if (layout != SaveLayout::OddBytes)
            file[2 * i] = save[i];
    }
    // Padding only ever grows the file; a 32 KiB save already doubles to 64 KiB and gets none.
    if (layout == SaveLayout::DoubledPadded && file.size() < kPaddedSaveFileSize)
        file.resize(kPaddedSaveFileSize, kFill);
    return file;
}

std::optional<DecodedSave> decode_save(const std::vector<std::uint8_t>& file, std::uint32_t bytes,
                                       bool packed_only) {
    const std::uint64_t size = file.size();
    if (size == bytes)
        return DecodedSave{file, SaveLayout::Packed};
    if (packed_only)
        return std::nullopt;
    // Widened to 64 bits so that doubling cannot wrap. A save of all 0xFF written as OddBytes is
    // reported as Doubled, with the same bytes.
    if (size == 2 * std::uint64_t{bytes}) {
        return DecodedSave{odd_bytes(file, bytes), every_pair_doubled(file, bytes)
                                                       ? SaveLayout::Doubled
                                                       : SaveLayout::OddBytes};
    }
    if (size == kPaddedSaveFileSize && 2 * std::uint64_t{bytes} < kPaddedSaveFileSize)
        return DecodedSave{odd_bytes(file, bytes), SaveLayout::DoubledPadded};
    return std::nullopt;
}

}  // namespace kestrel
