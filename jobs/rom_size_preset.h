#pragma once
// How an identify job hands a cartridge's size to the settings panel of the tab that
// started it.

#include <cstdint>

#include "device/console.h"

class TabGui;

namespace kestrel {

// Queues select_rom_size(size) on the owner's settings panel, to run on the GUI thread;
// does not wait for it.
void preset_rom_size(TabGui* owner, int size);

// Whether the console's ROM SIZE list has an entry of `size` bytes.
bool rom_size_listed(Console console, std::uint32_t size);

}  // namespace kestrel
