#include <windows.h>

#include "device/append_file.h"

namespace kestrel {

bool append_to_file(const std::filesystem::path& file, const std::string& bytes, FileError& cause) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end of the file.
    const HANDLE handle =
        CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        cause = last_file_error(FileAccess::Make);
        return false;
    }
    DWORD written = 0;
    const bool ok =
        bytes.size() <= MAXDWORD &&
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && FlushFileBuffers(handle);
    if (!ok)
        cause = last_file_error();
    CloseHandle(handle);
    return ok;
}

}  // namespace kestrel
