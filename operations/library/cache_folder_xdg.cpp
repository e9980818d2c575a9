/*
 * Builds the cache path from environment variables alone, creating nothing.
 */
#include <cstdlib>

#include "operations/library/cache_folder.h"

namespace kestrel {

std::filesystem::path default_cache_folder() {
    const char* cache_home = std::getenv("XDG_CACHE_HOME");
    if (cache_home && std::filesystem::path(cache_home).is_absolute())
        return std::filesystem::path(cache_home) / "kestrel";
    const char* home = std::getenv("HOME");
    // An empty HOME would otherwise give the relative path .cache/kestrel.
    if (!home || !*home)
        return {};
    return std::filesystem::path(home) / ".cache" / "kestrel";
}

}  // namespace kestrel
