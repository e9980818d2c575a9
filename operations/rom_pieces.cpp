#include "operations/rom_pieces.h"

#include <algorithm>

#include "device/command_blocks.h"
#include "device/device_link.h"

namespace kestrel {
namespace {

// The unit of one MD read.
constexpr std::uint32_t kMdPieceSize = 0x20000;
// One SMS bank, the unit of one read of a cartridge window.
constexpr std::uint32_t kBankSize = 0x4000;
// SMS images up to this size are read as the three fixed windows.
constexpr std::uint32_t kFixedWindowsSize = 0xC000;
// The SMS paging register written before each bank read.
constexpr std::uint32_t kBankRegister = 0xFFFF;
// The window every SMS bank is read through.
constexpr std::uint32_t kBankWindow = 0x4000;

std::vector<RomPiece> split(std::uint32_t size, std::uint32_t piece_size, bool paged) {
    std::vector<RomPiece> pieces;
    for (std::uint32_t offset = 0; offset < size; offset += piece_size)
        pieces.push_back({offset, std::min(piece_size, size - offset), paged});
    return pieces;
}

bool fixed_windows(Console console, std::uint32_t size) {
    return console == Console::SMS && size <= kFixedWindowsSize;
}

}  // namespace

std::vector<RomPiece> rom_pieces(Console console, std::uint32_t size) {
    if (console == Console::MD)
        return split(size, kMdPieceSize, false);
    if (fixed_windows(console, size))
        return split(kFixedWindowsSize, kBankSize, false);
    return split(size, kBankSize, true);
}

std::uint32_t image_buffer_size(Console console, std::uint32_t size) {
    return fixed_windows(console, size) ? kFixedWindowsSize : size;
}

bool read_rom_piece(Console console, const RomPiece& piece, std::uint8_t* image) {
    std::uint8_t* destination = image + piece.offset;
    if (console == Console::MD)
        return read_rom(piece.offset, destination, piece.length) >= static_cast<int>(piece.length);
    if (!piece.paged)
        return read_rom8(piece.offset, destination, piece.length) != 0;
    const auto bank = static_cast<std::int32_t>(piece.offset / kBankSize);
    return write_cart_byte(kBankRegister, bank) > 0 &&
           read_rom8(kBankWindow, destination, piece.length) != 0;
}

bool read_rom_range(Console console, std::uint32_t size, std::uint32_t offset, std::uint32_t length,
                    std::uint8_t* out) {
    if (console == Console::MD)
        return read_rom(offset, out, length) >= static_cast<int>(length);
    if (fixed_windows(console, size))
        return read_rom8(offset, out, length) != 0;
    const auto bank = static_cast<std::int32_t>(offset / kBankSize);
    return write_cart_byte(kBankRegister, bank) > 0 &&
           read_rom8(kBankWindow + offset % kBankSize, out, length) != 0;
}

}  // namespace kestrel
