#include <iconv.h>

#include <cstring>
#include <vector>

#include "cli/gbk_text.h"

namespace kestrel::cli {

std::string gbk_to_utf8(const char* text) {
    iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return ascii_only(text);
    std::vector<char> input(text, text + std::strlen(text));
    // A GBK character is one or two bytes and becomes at most three UTF-8 bytes.
    std::vector<char> output(input.size() * 3 + 1);
    char* in = input.data();
    std::size_t in_left = input.size();
    char* out = output.data();
    std::size_t out_left = output.size();
    const std::size_t done = iconv(converter, &in, &in_left, &out, &out_left);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1) || in_left != 0)
        return ascii_only(text);
    return std::string(output.data(), out);
}

}  // namespace kestrel::cli
