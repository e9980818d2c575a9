#include <cstdlib>

#include "catalog/dat_folder.h"

namespace kestrel {

std::filesystem::path default_data_folder() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && std::filesystem::path(data_home).is_absolute()) {
        return std::filesystem::path(data_home) / "kestrel";
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        return {};
    }
    return std::filesystem::path(home) / ".local" / "share" / "kestrel";
}

std::filesystem::path default_dat_folder() {
    const std::filesystem::path data = default_data_folder();
    return data.empty() ? data : data / "dat";
}

}  // namespace kestrel
