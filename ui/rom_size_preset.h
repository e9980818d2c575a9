#pragma once
// What an identify job may do to the dump tab that started it (its `owner`): preset ROM SIZE
// on the tab's settings panel. The jobs reach the window through this header alone, which
// names no widget.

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
