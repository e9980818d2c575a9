/*
 * Searches an ordered list of folders for a libretro core and returns the first that fits,
 * together with the folders tried. Settings from retroarch.cfg come first, then folders derived
 * from the config folder and the program, then the system's. Two passes follow: one tests fixed
 * file names, the other lists each folder and lets a core's info file decide. Order is priority
 * throughout, so moving an add_folder call changes which core wins.
 */
#include "operations/play/retroarch_cores.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>

#include "operations/saves/retroarch_config.h"

namespace kestrel {
namespace {

#if defined(_WIN32)
constexpr char kCoreSuffix[] = "_libretro.dll";
#elif defined(__APPLE__)
constexpr char kCoreSuffix[] = "_libretro.dylib";
#else
constexpr char kCoreSuffix[] = "_libretro.so";
#endif

// Cores Kestrel's RetroArch saves are made for, best first (emulator_retroarch.cpp).
constexpr const char* kGenesisPlusGx[] = {"genesis_plus_gx", "genesis_plus_gx_wide"};

// A folder named in retroarch.cfg, its "~" the home folder; none when not set.
std::optional<std::filesystem::path> configured_folder(
    const std::map<std::string, std::string>& config, const char* key) {
    const auto it = config.find(key);
    if (it == config.end() || it->second.empty() || it->second == "default")
        return std::nullopt;
    // Only the "~" itself is replaced: "~/cores" with home /home/a gives "/home/a/cores".
    if (it->second[0] == '~') {
        const std::optional<std::filesystem::path> home = home_folder();
        if (!home)
            return std::nullopt;
        return std::filesystem::u8path(home->u8string() + it->second.substr(1));
    }
    return std::filesystem::u8path(it->second);
}

// Whether the info file's supported_extensions (a list split by '|') holds `extension`.
bool info_lists(const std::filesystem::path& info, const std::string& extension) {
    std::ifstream in(info, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // rfind from position 0 matches at the line's start only. The first line that matches
        // settles the answer, since every path below returns.
        if (line.rfind("supported_extensions", 0) != 0)
            continue;
        const std::size_t open = line.find('"');
        const std::size_t close = line.rfind('"');
        // Covers a line without quotes and one with a single quote, where both searches land on
        // the same position.
        if (open == std::string::npos || close <= open)
            return false;
        // The added bars make whole entries match: "md|gen" becomes "|md|gen|", which holds
        // "|md|", while "smd|gen" does not.
        const std::string list = "|" + line.substr(open + 1, close - open - 1) + "|";
        return list.find("|" + extension + "|") != std::string::npos;
    }
    return false;
}

void add_folder(std::vector<std::filesystem::path>& folders,
                std::optional<std::filesystem::path> f) {
    // The first mention keeps its place, so a repeat never lowers a folder's priority. Paths are
    // compared as written, without asking the disk.
    if (f && std::find(folders.begin(), folders.end(), *f) == folders.end())
        folders.push_back(*f);
}

// The system's libretro folders: Debian's multiarch ones and the plain ones.
void add_system_folders(std::vector<std::filesystem::path>& folders) {
#ifndef _WIN32
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", error)) {
        if (entry.path().filename().string().find("-linux-") != std::string::npos)
            add_folder(folders, entry.path() / "libretro");
    }
    for (const char* folder :
         {"/usr/lib/libretro", "/usr/lib64/libretro", "/usr/local/lib/libretro"})
        add_folder(folders, std::filesystem::path(folder));
#else
    (void)folders;
#endif
}

}  // namespace

RetroArchCores find_retroarch_core(Console console, const EmulatorGame& place,
                                   const std::filesystem::path& program) {
    RetroArchCores found;
    const std::optional<std::filesystem::path> config_folder = retroarch_config_folder(place);
    std::map<std::string, std::string> config;
    if (config_folder)
        config = read_retroarch_config(*config_folder / "retroarch.cfg");
    add_folder(found.folders, configured_folder(config, "libretro_directory"));
    if (config_folder)
        add_folder(found.folders, *config_folder / "cores");
    if (!program.empty() && program.has_parent_path()) {
        add_folder(found.folders, program.parent_path() / "cores");
        add_folder(found.folders, program.parent_path());
    }
    add_system_folders(found.folders);

    std::vector<std::filesystem::path> info_folders;
    add_folder(info_folders, configured_folder(config, "libretro_info_path"));
    if (config_folder)
        add_folder(info_folders, *config_folder / "info");
    // The info folder is a sibling of the core folder: /x/cores leads to /x/info.
    for (const std::filesystem::path& folder : found.folders)
        add_folder(info_folders, folder.parent_path() / "info");
    add_folder(info_folders, std::filesystem::path("/usr/share/libretro/info"));

    const std::string extension = console == Console::SMS ? "sms" : "md";
    // Names are the outer loop, so genesis_plus_gx in the last folder still beats
    // genesis_plus_gx_wide in the first.
    for (const char* name : kGenesisPlusGx) {
        for (const std::filesystem::path& folder : found.folders) {
            const std::filesystem::path core = folder / (std::string(name) + kCoreSuffix);
            if (path_exists(core)) {
                found.core = core;
                return found;
            }
        }
    }
    // Folder order still holds here, but within one folder the directory's own unspecified order
    // picks among several fitting cores.
    for (const std::filesystem::path& folder : found.folders) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string file = entry.path().filename().u8string();
            // The size test comes first because the subtraction below is unsigned and would wrap
            // on a shorter name. For "picodrive_libretro.so" the 12-byte suffix is compared from
            // offset 9, and the stem "picodrive" gives "picodrive_libretro.info".
            if (file.size() <= std::char_traits<char>::length(kCoreSuffix) ||
                file.compare(file.size() - std::char_traits<char>::length(kCoreSuffix),
                             std::string::npos, kCoreSuffix) != 0)
                continue;
            const std::string info =
                file.substr(0, file.size() - std::char_traits<char>::length(kCoreSuffix)) +
                "_libretro.info";
            // An info file that is absent or lacks the extension does not end the search; the next
            // info folder is tried.
            for (const std::filesystem::path& info_folder : info_folders) {
                if (info_lists(info_folder / std::filesystem::u8path(info), extension)) {
                    found.core = entry.path();
                    return found;
                }
            }
        }
    }
    return found;
}

}  // namespace kestrel
