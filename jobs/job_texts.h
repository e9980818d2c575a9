#pragma once
// The texts the jobs make of the core's values.

#include <QString>
#include <cstdint>
#include <string>

namespace kestrel {

// A text of the device or the core: UTF-8 bytes.
QString utf8_text(const std::string& bytes);
// A text that came from a file (a DAT, the dump history), as the window shows it: its
// control characters and stray bytes escaped (catalog/printable_text.h).
QString shown_text(const std::string& bytes);
// A catalogue text, whose bytes are GBK whatever the system's own 8-bit codec is.
QString gbk_text(const char* bytes);
// A value in lower-case hexadecimal without leading zeros.
QString hex_text(std::uint32_t value);
// A path as the core's file functions take it: the file system's bytes (UTF-8 on Windows).
std::string file_system_path(const QString& path);

}  // namespace kestrel
