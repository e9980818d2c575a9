#include "jobs/rom_size_preset.h"

#include <QMetaObject>

#include "ui/settings.h"
#include "ui/tab_gui.h"

namespace kestrel {

void preset_rom_size(TabGui* owner, int size) {
    QMetaObject::invokeMethod(
        owner->settings, [s = owner->settings, size] { s->select_rom_size(size); },
        Qt::QueuedConnection);
}

}  // namespace kestrel
