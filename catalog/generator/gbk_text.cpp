#include "catalog/generator/gbk_text.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace kestrel::catalog_gen {
namespace {

// Converts the whole of `text`; none when iconv meets a byte sequence it cannot read in
// `from` or cannot write in `to`.
std::optional<std::string> convert(const char* to, const char* from, std::string_view text) {
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::vector<char> input(text.begin(), text.end());
    char* in = input.data();
    std::size_t in_left = input.size();
    std::string result;
    std::vector<char> chunk(256);
    bool complete = true;
    while (in_left > 0) {
        char* out = chunk.data();
        std::size_t out_left = chunk.size();
        const std::size_t done = iconv(converter, &in, &in_left, &out, &out_left);
        result.append(chunk.data(), chunk.size() - out_left);
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            complete = false;  // EILSEQ: unreadable or unwritable; EINVAL: cut-off sequence
            break;
        }
    }
    iconv_close(converter);
    if (!complete) {
        return std::nullopt;
    }
    return result;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    return convert("UTF-32LE", "UTF-8", text).has_value();
}

std::optional<std::string> utf8_to_gbk(std::string_view text) {
    return convert("GBK", "UTF-8", text);
}

}  // namespace kestrel::catalog_gen
