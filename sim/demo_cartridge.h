#pragma once
// ROM images of demo cartridges for kestrel-sim: patterned bytes under a header of our own,
// so that the program can be tried without a dumper and without anybody's game.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/sim_dumper.h"

namespace kestrel::sim {

// Whether make_demo_cartridge can make an image of `size` bytes for `console`: MD needs an
// even size of at least 1 KiB, SMS a whole number of 8 KiB; neither may exceed the
// console's address space.
bool demo_cartridge_size_ok(Console console, std::size_t size);

// A demo image of `size` bytes: an MD header at 0x100 (with its word checksum and ROM end)
// or an SMS header at the end of the first 8, 16 or 32 KiB (with its byte checksum), a
// start-up loop, and bytes that differ from bank to bank with a text marker at 0x100 of each
// 16 KiB bank, so that a hex dump shows where a byte came from.
std::vector<std::uint8_t> make_demo_cartridge(Console console, std::size_t size);

}  // namespace kestrel::sim
