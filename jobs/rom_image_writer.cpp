#include "jobs/rom_image_writer.h"

#include <QSaveFile>

namespace kestrel {

bool write_rom_image(const QString& path, const void* data, qint64 size) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // An uncommitted QSaveFile removes its temporary file when it goes out of scope.
    if (file.write(static_cast<const char*>(data), size) != size)
        return false;
    return file.commit();
}

}  // namespace kestrel
