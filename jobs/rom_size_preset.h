#pragma once
// How an identify job hands a cartridge's size to the settings panel of the tab that
// started it.

class TabGui;

namespace kestrel {

// Queues select_rom_size(size) on the owner's settings panel, to run on the GUI thread;
// does not wait for it.
void preset_rom_size(TabGui* owner, int size);

}  // namespace kestrel
