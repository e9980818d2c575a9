#pragma once
// How a console's cartridge is read: the pieces of a dump in order, and the reading of
// one piece into the image.
//
// MD: pieces of 128 KiB through the plain ROM view (byte offset = address).
// SMS up to 48 KiB: the three fixed 16 KiB windows at 0x0000, 0x4000 and 0x8000, read
// whole whatever the size, with no paging-register write.
// SMS above 48 KiB: bank by bank, each selected with a write of its number to the paging
// register 0xFFFF and read through the window at 0x4000. A cartridge with another mapper is
// read bank by bank whatever its size, through that mapper's register and window
// (sms_bank_paging).

#include <cstdint>
#include <vector>

#include "cartridge/sms_mapper.h"
#include "device/console.h"

namespace kestrel {

// One read of a dump: image bytes [offset, offset + length).
struct RomPiece {
    std::uint32_t offset;
    std::uint32_t length;
    bool paged;  // SMS: the bank offset / 16 KiB is selected before the read
};

// The pieces of a dump of `size` bytes, in reading order. A size that is not whole pieces
// ends on a shorter piece, so that nothing past `size` is read but the SMS fixed windows.
std::vector<RomPiece> rom_pieces(Console console, std::uint32_t size,
                                 SmsMapper mapper = SmsMapper::Sega);

// Bytes the image buffer must hold for a dump of `size` bytes: the end of its last piece.
std::uint32_t image_buffer_size(Console console, std::uint32_t size,
                                SmsMapper mapper = SmsMapper::Sega);

// Reads one piece into image + piece.offset. False when the read did not deliver every
// byte, or an SMS bank could not be selected: its window would show another bank, and the
// image would look whole and be wrong.
bool read_rom_piece(Console console, const RomPiece& piece, std::uint8_t* image,
                    SmsMapper mapper = SmsMapper::Sega);

// Reads image bytes [offset, offset + length) of a dump of `size` bytes into `out`, as
// read_rom_piece reads the piece that holds them; the range lies inside one piece. For
// reading again only the small parts of an image that did not read the same twice.
bool read_rom_range(Console console, std::uint32_t size, std::uint32_t offset, std::uint32_t length,
                    std::uint8_t* out, SmsMapper mapper = SmsMapper::Sega);

}  // namespace kestrel
