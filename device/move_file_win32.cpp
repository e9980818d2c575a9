/*
 * Renames files through MoveFileExW, once refusing a taken name and once replacing what holds it,
 * after turning both UTF-8 names into UTF-16.
 */
#include <windows.h>

#include "device/move_file.h"

namespace kestrel {
namespace {

std::wstring wide(const std::string& utf8) {
    // The first call only measures and the second fills the string; an empty name measures 0 and
    // stays empty.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                        length);
    return text;
}

}  // namespace

MoveResult move_without_replacing(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING the system itself refuses a taken name, so no separate
    // check can go stale before the move.
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return MoveResult::Moved;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? MoveResult::NameTaken
                                                                       : MoveResult::Failed;
}

bool move_replacing(const std::string& from, const std::string& to) {
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace kestrel
