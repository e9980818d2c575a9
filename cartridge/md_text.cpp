#include "cartridge/md_text.h"

#include "cartridge/code_page_text.h"

namespace kestrel {

std::optional<std::string> md_text_to_utf8(std::string_view raw) {
    return code_page_to_utf8(raw, CodePage::ShiftJis);
}

bool md_text_is_ascii(std::string_view raw) {
    for (char c : raw) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

}  // namespace kestrel
