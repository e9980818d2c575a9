/*
 * Derives what depends on an entry's name, its sort key and its flags, in one place for both
 * writing and checking.
 */
#include "operations/torrentzip/torrentzip_format.h"

#include <algorithm>

namespace kestrel::torrentzip {

std::string sort_key(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        // Bytes beyond ASCII stay as they are, whatever the locale.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

std::uint16_t flags_for(const std::string& name) {
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? kFlags : static_cast<std::uint16_t>(kFlags | kUtf8NameFlag);
}

}  // namespace kestrel::torrentzip
