#pragma once
// ROM images of demo cartridges for kestrel-sim: patterned bytes under headers in the
// consoles' own format, so that the program can be tried without a dumper and without
// anybody's game.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/sim_dumper.h"

namespace kestrel::sim {

// Whether make_demo_cartridge can make an image of `size` bytes for `console`: MD needs an
// even size of at least 1 KiB, SMS a whole number of 8 KiB; neither may exceed the
// console's address space.
bool demo_cartridge_size_ok(Console console, std::size_t size);

// A demo image of `size` bytes: an MD header at 0x100 ("SEGA MEGA DRIVE", ROM 0..size-1,
// region "JUE", no save memory, its word checksum) or an SMS "TMR SEGA" header at the end
// of the first 8, 16 or 32 KiB (above 32 KiB with the size code of the largest power of two
// below the image, and the checksum over that code's ranges), a start-up loop, and bytes
// that differ from bank to bank with a text marker at 0x100 of each 16 KiB bank (but MD
// bank 0, where the header is), so that a hex dump shows where a byte came from.
std::vector<std::uint8_t> make_demo_cartridge(Console console, std::size_t size);

}  // namespace kestrel::sim
