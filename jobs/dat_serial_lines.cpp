#include "jobs/dat_serial_lines.h"

namespace kestrel {

QString dat_size_text(std::uint64_t bytes) {
    if (bytes % 1024 == 0)
        return QString::number(bytes / 1024) + " KiB";
    return QString::number(bytes) + " bytes";
}

}  // namespace kestrel
