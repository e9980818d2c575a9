#include "operations/dump/rom_pieces.h"

#include <algorithm>

#include "device/device_link.h"
#include "operations/identify/sms_mapper_probe.h"

namespace kestrel {
namespace {

// The unit of one MD read.
constexpr std::uint32_t kMdPieceSize = 0x20000;
// One SMS bank, the unit of one read of a cartridge window.
constexpr std::uint32_t kBankSize = 0x4000;
// SMS images up to this size are read as the three fixed windows.
constexpr std::uint32_t kFixedWindowsSize = 0xC000;

std::vector<RomPiece> split(std::uint32_t size, std::uint32_t piece_size, bool paged) {
    std::vector<RomPiece> pieces;
    for (std::uint32_t offset = 0; offset < size; offset += piece_size)
        pieces.push_back({offset, std::min(piece_size, size - offset), paged});
    return pieces;
}

// Only the Sega mapper's cartridges of at most 48 KiB are unpaged: the other mappers'
// third window shows whatever bank was selected last.
bool fixed_windows(Console console, std::uint32_t size, SmsMapper mapper) {
    return console == Console::SMS && size <= kFixedWindowsSize && mapper == SmsMapper::Sega;
}

bool read_bank(SmsMapper mapper, std::uint32_t offset, std::uint8_t* out, std::uint32_t length) {
    const SmsBankPaging paging = sms_bank_paging(mapper);
    return select_sms_bank(paging, offset / kBankSize) &&
           read_rom8(paging.window + offset % kBankSize, out, length) != 0;
}

}  // namespace

std::vector<RomPiece> rom_pieces(Console console, std::uint32_t size, SmsMapper mapper) {
    if (console == Console::MD)
        return split(size, kMdPieceSize, false);
    if (fixed_windows(console, size, mapper))
        return split(kFixedWindowsSize, kBankSize, false);
    return split(size, kBankSize, true);
}

std::uint32_t image_buffer_size(Console console, std::uint32_t size, SmsMapper mapper) {
    return fixed_windows(console, size, mapper) ? kFixedWindowsSize : size;
}

bool read_rom_piece(Console console, const RomPiece& piece, std::uint8_t* image, SmsMapper mapper) {
    std::uint8_t* destination = image + piece.offset;
    if (console == Console::MD)
        return read_rom(piece.offset, destination, piece.length) >= static_cast<int>(piece.length);
    if (!piece.paged)
        return read_rom8(piece.offset, destination, piece.length) != 0;
    return read_bank(mapper, piece.offset, destination, piece.length);
}

bool read_rom_range(Console console, std::uint32_t size, std::uint32_t offset, std::uint32_t length,
                    std::uint8_t* out, SmsMapper mapper) {
    if (console == Console::MD)
        return read_rom(offset, out, length) >= static_cast<int>(length);
    if (fixed_windows(console, size, mapper))
        return read_rom8(offset, out, length) != 0;
    return read_bank(mapper, offset, out, length);
}

}  // namespace kestrel
