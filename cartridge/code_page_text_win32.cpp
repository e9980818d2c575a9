#include <windows.h>

#include "cartridge/code_page_text.h"

namespace kestrel {

// Windows has no iconv; its code pages 932 and 936 are Shift-JIS and GBK.
std::optional<std::string> code_page_to_utf8(std::string_view bytes, CodePage page) {
    const UINT code_page = page == CodePage::ShiftJis ? 932 : 936;
    const int length = static_cast<int>(bytes.size());
    if (length == 0)
        return std::string();
    const int wide_length =
        MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (wide_length == 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(),
                        wide_length);
    const int utf8_length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(utf8_length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8.data(), utf8_length, nullptr,
                        nullptr);
    return utf8;
}

}  // namespace kestrel
