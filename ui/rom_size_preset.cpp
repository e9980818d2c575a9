/*
 * Lets a job's thread preset the ROM SIZE setting and check a size against the console's table.
 */
#include "ui/rom_size_preset.h"

#include <QMetaObject>

#include "ui/setting_tables.h"
#include "ui/settings.h"
#include "ui/tab_gui.h"

namespace kestrel {

void preset_rom_size(TabGui* owner, int size) {
    // The panel is the context object: if it is destroyed first, Qt drops the queued call.
    QMetaObject::invokeMethod(
        owner->settings, [s = owner->settings, size] { s->select_rom_size(size); },
        Qt::QueuedConnection);
}

bool rom_size_listed(Console console, std::uint32_t size) {
    const SettingEntry* table = console == Console::MD ? md_rom_sizes : sms_rom_sizes;
    const int rows = setting_rows(table);
    for (int row = 0; row < rows; ++row) {
        if (static_cast<std::uint32_t>(table[row].value) == size)
            return true;
    }
    return false;
}

}  // namespace kestrel
