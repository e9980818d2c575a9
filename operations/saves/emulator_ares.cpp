// ares's save files. From its source (desktop-ui/emulator/emulator.cpp, Emulator::locate:
// with Settings ▸ Paths ▸ Saves unset, as it is by default, a game's save RAM is the ROM's
// path without its extension plus ".ram", beside the ROM; with it set, "<Saves>/<system>/").
// Its Mega Drive core keeps one byte per save byte (save_layout.h); SMS saves are the RAM.
// A Saves folder set in ares's settings.bml is not read here.

#include "operations/saves/emulator_save_place.h"

namespace kestrel {
namespace {

std::optional<std::filesystem::path> ares_folder() {
#ifdef _WIN32
    if (auto data = environment_path("LOCALAPPDATA"))
        return *data / "ares";
    return std::nullopt;
#else
    if (auto data = environment_path("XDG_DATA_HOME"))
        return *data / "ares";
    if (auto home = home_folder())
        return *home / ".local" / "share" / "ares";
    return std::nullopt;
#endif
}

class Ares : public EmulatorSavePlace {
  public:
    const char* name() const override { return "ares"; }

    std::optional<std::filesystem::path> save_file(const EmulatorGame& game) const override {
        if (game.rom.empty())
            return std::nullopt;
        return game.rom.parent_path() /
               std::filesystem::u8path(game.rom.stem().u8string() + ".ram");
    }

    SaveLayout layout(Console) const override { return SaveLayout::Packed; }

    bool installed() const override {
        const std::optional<std::filesystem::path> folder = ares_folder();
        return (folder && path_exists(*folder)) || program_found("ares");
    }
};

}  // namespace

const EmulatorSavePlace& ares_save_place() {
    static const Ares place;
    return place;
}

}  // namespace kestrel
