#include <windows.h>

#include "cartridge/md_text.h"

namespace kestrel {

// Windows has no iconv; code page 932 is its Shift-JIS.
std::optional<std::string> md_text_to_utf8(std::string_view raw) {
    const int length = static_cast<int>(raw.size());
    if (length == 0) {
        return std::string();
    }
    const int wide_length =
        MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, raw.data(), length, nullptr, 0);
    if (wide_length == 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, raw.data(), length, wide.data(), wide_length);
    const int utf8_length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(utf8_length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8.data(), utf8_length, nullptr,
                        nullptr);
    return utf8;
}

}  // namespace kestrel
