#include "operations/save_backup.h"

#include <filesystem>
#include <system_error>

namespace kestrel {
namespace {

std::string local_time_stamp(std::time_t now) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool taken(const std::string& path) {
    std::error_code error;
    // Paths are UTF-8 on Windows and the file system's bytes elsewhere, as u8path takes them.
    return std::filesystem::exists(std::filesystem::u8path(path), error);
}

}  // namespace

std::string backup_path_for(const std::string& file, Console console, std::time_t now) {
    const std::string stem = file + ".backup-" + local_time_stamp(now);
    const std::string extension = console == Console::MD ? ".srm" : ".sav";
    std::string path = stem + extension;
    for (int n = 2; taken(path); ++n)
        path = stem + "-" + std::to_string(n) + extension;
    return path;
}

}  // namespace kestrel
