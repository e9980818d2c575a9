#pragma once
// Saving a dumped image: all or nothing.

#include <QString>

namespace kestrel {

// Writes `size` bytes to `path` through a temporary file in the same folder that is
// flushed and renamed over the path. Returns false, leaving whatever was at the path
// untouched and no temporary file behind, when any step fails.
bool write_rom_image(const QString& path, const void* data, qint64 size);

}  // namespace kestrel
