#include "catalog/printable_text.h"

namespace kestrel {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

// How many bytes the valid UTF-8 sequence at `at` takes (a character of 0x80 or more),
// or 0 when the bytes there are none: a stray continuation byte, a sequence cut short,
// an overlong form, a surrogate or a code point past U+10FFFF.
std::size_t sequence_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void append_escape(std::string& out, const char* prefix, unsigned code) {
    out += prefix;
    out += kDigits[(code >> 4) & 15];
    out += kDigits[code & 15];
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c < 0x7F) {
            out += text[at++];
        } else if (c == '\n') {
            out += "\\n", ++at;
        } else if (c == '\t') {
            out += "\\t", ++at;
        } else if (c == '\r') {
            out += "\\r", ++at;
        } else if (c < 0x80) {
            append_escape(out, "\\x", c), ++at;
        } else if (const std::size_t length = sequence_length(text, at); length == 0) {
            append_escape(out, "\\x", c), ++at;
        } else if (c == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
            append_escape(out, "\\u00", static_cast<unsigned char>(text[at + 1]));
            at += 2;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

}  // namespace kestrel
