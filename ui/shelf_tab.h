#pragma once
// What the shelf needs of the dump tab it sits in, besides the console and the log: the ROM
// SIZE chosen, whether the dumper is there, and the tab's operations set aside while a
// cartridge is dumped.

#include "ui/control_tab.h"

class ShelfTab : public ControlTab {
  public:
    // The panel's ROM SIZE in bytes, proposed for a cartridge that states no size.
    virtual int chosen_rom_size() const = 0;
    // Whether the dumper is there to take a cartridge.
    virtual bool dumper_there() const = 0;

    // Enables the tab's operation buttons when `flag` is set, and Cancel when it is not.
    virtual void enable_buttons(bool flag) = 0;
    // Hides the picture of the last dump's reads: another cartridge comes.
    virtual void forget_diagnosis() = 0;
    // Names in the log the dumper an operation about to start uses, where several are there.
    virtual void log_dumper_in_use() = 0;

  protected:
    ~ShelfTab() = default;
};
