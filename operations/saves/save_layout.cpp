#include "operations/saves/save_layout.h"

#include <algorithm>

namespace kestrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kFill = 0xFF;  // what an unused bus lane and unused RAM read as

// Bytes an emulator leaves where nothing was saved: its erased value or its zeroed buffer.
bool is_fill(std::uint8_t byte) {
    return byte == 0xFF || byte == 0x00;
}

std::uint64_t data_bytes_from(const Bytes& file, std::uint64_t from) {
    if (from >= file.size())
        return 0;
    return static_cast<std::uint64_t>(
        std::count_if(file.begin() + static_cast<std::ptrdiff_t>(from), file.end(),
                      [](std::uint8_t byte) { return !is_fill(byte); }));
}

// The first `size` bytes of the file, filled up with 0xFF where it ends sooner.
Bytes first_bytes(const Bytes& file, std::uint64_t size) {
    Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(
                                                std::min<std::uint64_t>(size, file.size())));
    part.resize(size, kFill);
    return part;
}

std::uint32_t lacking(std::uint64_t covered, std::uint64_t size) {
    return covered > size ? static_cast<std::uint32_t>(covered - size) : 0;
}

bool every_pair_doubled(const Bytes& wide) {
    for (std::size_t i = 0; i + 1 < wide.size(); i += 2) {
        if (wide[i] != wide[i + 1])
            return false;
    }
    return true;
}

// Every other byte of `wide`, from `first` on.
Bytes one_lane(const Bytes& wide, std::size_t first) {
    Bytes save(wide.size() / 2);
    for (std::size_t i = 0; i < save.size(); ++i)
        save[i] = wide[2 * i + first];
    return save;
}

Bytes doubled(const Bytes& save) {
    Bytes file(2 * save.size());
    for (std::size_t i = 0; i < save.size(); ++i)
        file[2 * i] = file[2 * i + 1] = save[i];
    return file;
}

Bytes bus_view(const Bytes& save, SaveLanes lanes) {
    if (lanes == SaveLanes::Both)
        return save;
    Bytes file(2 * save.size(), kFill);
    const std::size_t lane = lanes == SaveLanes::Even ? 0 : 1;
    for (std::size_t i = 0; i < save.size(); ++i)
        file[2 * i + lane] = save[i];
    return file;
}

SaveFileReading taken(Bytes save, SaveLayout layout, std::uint32_t filled) {
    return {DecodedSave{std::move(save), layout, filled}, 0};
}

SaveFileReading refused(std::uint64_t lost) {
    return {std::nullopt, lost};
}

SaveFileReading decode_sms(const Bytes& file, std::uint32_t bytes) {
    if (file.size() > std::max(kSmsSaveFileSize, bytes))
        return refused(0);
    if (const std::uint64_t lost = data_bytes_from(file, bytes))
        return refused(lost);
    return taken(first_bytes(file, bytes), SaveLayout::Packed, lacking(bytes, file.size()));
}

// A file longer than the save, on a single lane: the first twice the save's bytes are
// doubled or the bus view, which come to the same bytes on the lane when the pairs are equal.
SaveFileReading decode_wide(const Bytes& file, std::uint32_t bytes, SaveLanes lanes) {
    const std::uint64_t twice = 2 * std::uint64_t{bytes};
    if (const std::uint64_t lost = data_bytes_from(file, twice))
        return refused(lost);
    const Bytes wide = first_bytes(file, twice);
    const std::uint32_t filled = lacking(twice, file.size());
    if (every_pair_doubled(wide)) {
        const bool padded = file.size() == kPaddedSaveFileSize && twice < kPaddedSaveFileSize;
        return taken(one_lane(wide, 1), padded ? SaveLayout::DoubledPadded : SaveLayout::Doubled,
                     filled);
    }
    return taken(one_lane(wide, lanes == SaveLanes::Even ? 0 : 1), SaveLayout::OddBytes, filled);
}

// A file longer than a save on both lanes: the bus bytes with fill after them (Genesis Plus
// GX keeps its whole window), else the save doubled at the doubled layouts' sizes.
SaveFileReading decode_both_lanes(const Bytes& file, std::uint32_t bytes) {
    const std::uint64_t lost = data_bytes_from(file, bytes);
    if (lost == 0)
        return taken(first_bytes(file, bytes), SaveLayout::OddBytes, 0);
    const std::uint64_t twice = 2 * std::uint64_t{bytes};
    const Bytes wide = first_bytes(file, twice);
    const bool doubled_size =
        file.size() == twice || (file.size() == kPaddedSaveFileSize && twice < kPaddedSaveFileSize);
    if (doubled_size && data_bytes_from(file, twice) == 0 && every_pair_doubled(wide)) {
        return taken(one_lane(wide, 1),
                     file.size() == twice ? SaveLayout::Doubled : SaveLayout::DoubledPadded, 0);
    }
    return refused(lost);
}

}  // namespace

std::vector<std::uint8_t> encode_save(const std::vector<std::uint8_t>& save, SaveLayout layout,
                                      const SaveShape& shape) {
    if (shape.lanes == SaveLanes::Sms) {
        Bytes file = save;
        if (file.size() < kSmsSaveFileSize)
            file.resize(kSmsSaveFileSize, kFill);
        return file;
    }
    switch (layout) {
        case SaveLayout::Packed:
            return save;
        case SaveLayout::OddBytes:
            return bus_view(save, shape.lanes);
        case SaveLayout::Doubled:
            return doubled(save);
        case SaveLayout::DoubledPadded: {
            Bytes file = doubled(save);
            if (file.size() < kPaddedSaveFileSize)
                file.resize(kPaddedSaveFileSize, kFill);
            return file;
        }
    }
    return save;
}

SaveFileReading decode_save(const std::vector<std::uint8_t>& file, const SaveShape& shape) {
    const std::uint64_t size = file.size();
    const std::uint32_t bytes = shape.bytes;
    if (size == 0 || bytes == 0)
        return refused(0);
    if (shape.lanes == SaveLanes::Sms)
        return decode_sms(file, bytes);
    if (size > std::max<std::uint64_t>(kPaddedSaveFileSize, 2 * std::uint64_t{bytes}))
        return refused(0);
    if (size <= bytes)
        return taken(first_bytes(file, bytes), SaveLayout::Packed, lacking(bytes, size));
    if (shape.lanes == SaveLanes::Both)
        return decode_both_lanes(file, bytes);
    return decode_wide(file, bytes, shape.lanes);
}

}  // namespace kestrel
