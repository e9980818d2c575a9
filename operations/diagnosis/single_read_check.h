#pragma once
// What one read says about the cartridge's lines on its own: a data line stuck at one
// value and an address line that never changes read the same wrong bytes every time, so a
// second read that agrees does not clear them.

#include <cstdint>
#include <vector>

#include "device/console.h"
#include "operations/diagnosis/dirty_contact.h"

namespace kestrel {

// The bytes a diagnosis looks at: up to the ROM's end that an MD header gives when that
// lies inside `size`, else all of them.
std::uint32_t diagnosed_bytes(Console console, const std::uint8_t* image, std::uint32_t size);

// Stuck data lines (a bit with the same value in every byte of its lane outside 0xFF/0x00
// fill) and dead address lines (the image mirrors itself at offset XOR 2^n below its
// size; the top half's mirror only when the header says the ROM fills the image, since a
// smaller ROM mirrors there on its own). SMS bank bits mirrored name the data line of the
// mapper write (BankBit); every bank the same names the mapper write's lines (MapperWrite).
std::vector<Suspect> check_single_read(Console console, const std::uint8_t* image,
                                       std::uint32_t size);

// Whether a second read that agrees with this one may vouch for it: not when the read
// alone names a stuck line, which reads the same wrong value every time.
bool second_read_can_vouch(const std::vector<Suspect>& single_read_suspects);

}  // namespace kestrel
