// RetroArch's save files for Genesis Plus GX, its core for MD and SMS. From RetroArch's
// source (configuration.c, config.def.h, runloop.c's save path redirect) and its docs
// (docs.libretro.com, "Directory configuration"): retroarch.cfg lives in
// $XDG_CONFIG_HOME/retroarch, else ~/.config/retroarch (%APPDATA%\RetroArch on Windows);
// savefile_directory names the save folder ("default" or empty: the content's folder;
// a leading "~" the home folder; without a retroarch.cfg, "saves" in the config folder);
// savefiles_in_content_dir puts saves beside the content; sort_savefiles_by_content_enable
// adds the content's folder name, then sort_savefiles_enable the core's name, "Genesis Plus
// GX" (its library_name); all three are off by default. The file is "<content name>.srm".
// Genesis Plus GX keeps MD saves in the bus view and SMS saves as 32 KiB (save_layout.h).

#include <fstream>
#include <map>
#include <string>

#include "operations/saves/emulator_save_place.h"

namespace kestrel {
namespace {

constexpr char kCoreName[] = "Genesis Plus GX";

std::optional<std::filesystem::path> config_folder() {
#ifdef _WIN32
    if (auto data = environment_path("APPDATA"))
        return *data / "RetroArch";
    return std::nullopt;
#else
    if (auto config = environment_path("XDG_CONFIG_HOME"))
        return *config / "retroarch";
    if (auto home = home_folder())
        return *home / ".config" / "retroarch";
    return std::nullopt;
#endif
}

// retroarch.cfg's `key = "value"` lines; later lines win, as RetroArch reads them.
std::map<std::string, std::string> read_config(const std::filesystem::path& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;
        const auto trim = [](std::string text) {
            const std::size_t begin = text.find_first_not_of(" \t\r");
            const std::size_t end = text.find_last_not_of(" \t\r");
            text = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
                text = text.substr(1, text.size() - 2);
            return text;
        };
        values[trim(line.substr(0, equals))] = trim(line.substr(equals + 1));
    }
    return values;
}

bool is_on(const std::map<std::string, std::string>& config, const char* key) {
    const auto it = config.find(key);
    return it != config.end() && it->second == "true";
}

class RetroArch : public EmulatorSavePlace {
  public:
    const char* name() const override { return "retroarch"; }

    std::optional<std::filesystem::path> save_file(const EmulatorGame& game) const override {
        const std::optional<std::filesystem::path> folder = config_folder();
        if (!folder || game.rom.empty())
            return std::nullopt;
        const std::filesystem::path content_folder = game.rom.parent_path();
        const std::filesystem::path file = *folder / "retroarch.cfg";
        std::filesystem::path saves = *folder / "saves";
        std::map<std::string, std::string> config;
        if (path_exists(file)) {
            config = read_config(file);
            const std::string directory = config.count("savefile_directory")
                                              ? config.at("savefile_directory")
                                              : std::string();
            if (directory.empty() || directory == "default") {
                saves = content_folder;
            } else if (directory[0] == '~') {
                const std::optional<std::filesystem::path> home = home_folder();
                if (!home)
                    return std::nullopt;
                saves = std::filesystem::u8path(home->u8string() + directory.substr(1));
            } else {
                saves = std::filesystem::u8path(directory);
            }
        }
        if (is_on(config, "savefiles_in_content_dir")) {
            saves = content_folder;
        } else {
            if (is_on(config, "sort_savefiles_by_content_enable"))
                saves /= content_folder.filename();
            if (is_on(config, "sort_savefiles_enable"))
                saves /= kCoreName;
        }
        return saves / std::filesystem::u8path(game.rom.stem().u8string() + ".srm");
    }

    SaveLayout layout(Console) const override { return SaveLayout::OddBytes; }

    bool installed() const override {
        const std::optional<std::filesystem::path> folder = config_folder();
        return (folder && path_exists(*folder)) || program_found("retroarch");
    }
};

}  // namespace

const EmulatorSavePlace& retroarch_save_place() {
    static const RetroArch place;
    return place;
}

}  // namespace kestrel
