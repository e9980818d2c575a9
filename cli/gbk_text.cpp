#include "cli/gbk_text.h"

namespace kestrel::cli {

std::string ascii_only(const char* text) {
    std::string shown(text);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';
    }
    return shown;
}

}  // namespace kestrel::cli
