/*
 * Keeps the fixed list of emulators and the system lookups that their save rules rest on. Finding
 * an emulator by name walks that list, so both give the same objects. Environment values pass
 * through one filter, which the home folder uses too, and a program search over the folders of
 * PATH backs up the check for an emulator's own folder.
 */
#include "operations/saves/emulator_save_place.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace kestrel {

const std::vector<const EmulatorSavePlace*>& emulator_save_places() {
    // Built on the first call from references to static objects, so the pointers stay valid for
    // callers to keep and nobody frees them.
    static const std::vector<const EmulatorSavePlace*> places = {
        &mednafen_save_place(), &retroarch_save_place(), &blastem_save_place(), &ares_save_place()};
    return places;
}

const EmulatorSavePlace* emulator_save_place(std::string_view name) {
    for (const EmulatorSavePlace* place : emulator_save_places()) {
        if (name == place->name())
            return place;
    }
    return nullptr;
}

std::optional<std::filesystem::path> environment_path(const char* name) {
#ifdef _WIN32
    // The wide environment: a user name outside the code page stays whole.
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide_name.c_str());
    if (value == nullptr || *value == L'\0')
        return std::nullopt;
    std::filesystem::path path(value);
#else
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    std::filesystem::path path(value);
#endif
    // A relative value counts as unset, since it would shift with the current folder; callers then
    // take their next choice, as with XDG_DATA_HOME=data, which leads on to the home folder.
    if (!path.is_absolute())
        return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> home_folder() {
#ifdef _WIN32
    return environment_path("USERPROFILE");
#else
    return environment_path("HOME");
#endif
}

bool path_exists(const std::filesystem::path& path) {
    // With an error code, exists reports a failure such as a denied folder as false instead of
    // throwing.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

bool program_found(const char* name) {
#ifdef _WIN32
    const char separator = ';';
    const std::string file = std::string(name) + ".exe";
    std::string folders;
#else
    const char separator = ':';
    const std::string file = name;
    std::string folders = "/usr/games:/usr/local/games";
#endif
    if (const char* path = std::getenv("PATH"))
        folders = std::string(path) + separator + folders;
    std::size_t start = 0;
    // The bound includes the size so that the last piece ends the loop: "/a:/b" gives 0 to 2, then
    // 3 to 5, and start becomes 6. An empty piece is not absolute, so it is skipped.
    while (start <= folders.size()) {
        std::size_t end = folders.find(separator, start);
        if (end == std::string::npos)
            end = folders.size();
        const std::filesystem::path folder =
            std::filesystem::u8path(folders.substr(start, end - start));
        std::error_code error;
        if (folder.is_absolute() && std::filesystem::is_regular_file(folder / file, error))
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace kestrel
