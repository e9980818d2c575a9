#include "catalog/generator/cpp_literal.h"

namespace kestrel::catalog_gen {

std::string cpp_string_literal(std::string_view bytes) {
    std::string literal = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\' || byte == '?') {
            literal += '\\';  // '?' too, so that no "??x" sequence reads as a trigraph
            literal += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            literal += c;
        } else {
            literal += '\\';
            literal += static_cast<char>('0' + (byte >> 6));
            literal += static_cast<char>('0' + ((byte >> 3) & 7));
            literal += static_cast<char>('0' + (byte & 7));
        }
    }
    literal += '"';
    return literal;
}

}  // namespace kestrel::catalog_gen
