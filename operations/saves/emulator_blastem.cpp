// BlastEm's save files. From its source (blastem.c get_save_dir and get_save_fname: SRAM is
// "save.sram" in the save folder, blastem.cfg's "savedir", by default "$USERDATA/blastem/
// $ROMNAME") and paths.c ($USERDATA is $XDG_DATA_HOME, else ~/.local/share; on Windows
// %LOCALAPPDATA%): "<user data>/blastem/<ROM file name without extension>/save.sram". It
// keeps one byte per save byte, for MD and SMS alike.

#include "operations/saves/emulator_save_place.h"

namespace kestrel {
namespace {

std::optional<std::filesystem::path> blastem_folder() {
#ifdef _WIN32
    if (auto data = environment_path("LOCALAPPDATA"))
        return *data / "blastem";
    return std::nullopt;
#else
    if (auto data = environment_path("XDG_DATA_HOME"))
        return *data / "blastem";
    if (auto home = home_folder())
        return *home / ".local" / "share" / "blastem";
    return std::nullopt;
#endif
}

class BlastEm : public EmulatorSavePlace {
  public:
    const char* name() const override { return "blastem"; }

    std::optional<std::filesystem::path> save_file(const EmulatorGame& game) const override {
        const std::optional<std::filesystem::path> folder = blastem_folder();
        if (!folder || game.rom.empty())
            return std::nullopt;
        return *folder / game.rom.stem() / "save.sram";
    }

    SaveLayout layout(Console) const override { return SaveLayout::Packed; }

    bool installed() const override {
        const std::optional<std::filesystem::path> folder = blastem_folder();
        return (folder && path_exists(*folder)) || program_found("blastem");
    }
};

}  // namespace

const EmulatorSavePlace& blastem_save_place() {
    static const BlastEm place;
    return place;
}

}  // namespace kestrel
