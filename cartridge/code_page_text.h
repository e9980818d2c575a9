#pragma once
// Cartridge texts in the code pages they come in: Shift-JIS header titles, GBK catalogue
// titles. Each platform converts with its own library (code_page_text_iconv.cpp,
// code_page_text_win32.cpp), the same code page tables on both: Windows' 932 and 936.

#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

enum class CodePage {
    ShiftJis,  // Windows code page 932
    Gbk,       // Windows code page 936
};

// The UTF-8 spelling of `bytes`, or none when they are not valid in `page`.
std::optional<std::string> code_page_to_utf8(std::string_view bytes, CodePage page);

}  // namespace kestrel
