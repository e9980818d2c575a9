#include <iconv.h>

#include <vector>

#include "cartridge/code_page_text.h"

namespace kestrel {

std::optional<std::string> code_page_to_utf8(std::string_view bytes, CodePage page) {
    iconv_t converter = iconv_open("UTF-8", page == CodePage::ShiftJis ? "CP932" : "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::vector<char> input(bytes.begin(), bytes.end());
    // A character of either page is one or two bytes and becomes at most three UTF-8 bytes.
    std::vector<char> output(input.size() * 3 + 1);
    char* in = input.data();
    std::size_t in_left = input.size();
    char* out = output.data();
    std::size_t out_left = output.size();
    const std::size_t done = iconv(converter, &in, &in_left, &out, &out_left);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1) || in_left != 0)
        return std::nullopt;
    return std::string(output.data(), out);
}

}  // namespace kestrel
