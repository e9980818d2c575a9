#include <windows.h>

#include <cstring>

#include "cli/gbk_text.h"

namespace kestrel::cli {

// Windows has no iconv; code page 936 is its GBK.
std::string gbk_to_utf8(const char* text) {
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0)
        return {};
    const int wide_length =
        MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
    if (wide_length == 0)
        return ascii_only(text);
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, text, length, wide.data(), wide_length);
    const int utf8_length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(utf8_length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8.data(), utf8_length, nullptr,
                        nullptr);
    return utf8;
}

}  // namespace kestrel::cli
