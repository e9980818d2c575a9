/*
 * Makes catalogue texts fit to print, using ascii_only when the GBK conversion gives no result.
 */
#include "cli/output/gbk_text.h"

#include "cartridge/code_page_text.h"

namespace kestrel::cli {

std::string gbk_to_utf8(const char* text) {
    if (std::optional<std::string> utf8 = code_page_to_utf8(text, CodePage::Gbk))
        return *utf8;
    return ascii_only(text);
}

std::string ascii_only(const char* text) {
    std::string shown(text);
    for (char& c : shown) {
        // Where char is signed, bytes from 0x80 up are negative and would slip past the comparison
        // without the cast.
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';
    }
    return shown;
}

}  // namespace kestrel::cli
