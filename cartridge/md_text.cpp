#include "cartridge/md_text.h"

namespace kestrel {

bool md_text_is_ascii(std::string_view raw) {
    for (char c : raw) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

}  // namespace kestrel
