// mednafen's save files. From its documentation (mednafen.html, "Base directory" and
// "filesys.path_sav"; fname_format.txt): the base directory is $MEDNAFEN_HOME, else
// ~/.mednafen; saves go to its "sav" folder; the default name pattern filesys.fname_sav is
// "%F.%M%x": %F the ROM file's name without its extension, %M empty on the first try and
// the game's MD5 and a period on the second, %x "sav". So "<name>.sav" is used when it
// exists, else "<name>.<MD5 of the ROM>.sav". The MD module (md.html) keeps the bus view;
// the SMS module loads the RAM followed by 0xFF up to 32 KiB (save_layout.h).
// On Windows mednafen's base is the folder of its program unless MEDNAFEN_HOME is set:
// without it, the place is told only when the program is known (a play started it).

#include "device/image_hashes.h"
#include "operations/library/rom_file_bytes.h"
#include "operations/saves/emulator_save_place.h"

namespace kestrel {
namespace {

std::optional<std::filesystem::path> mednafen_base(const EmulatorGame& game = {}) {
    if (auto home = environment_path("MEDNAFEN_HOME"))
        return home;
#ifdef _WIN32
    if (!game.program.empty())
        return game.program.parent_path();
    return std::nullopt;
#else
    (void)game;
    if (auto home = home_folder())
        return *home / ".mednafen";
    return std::nullopt;
#endif
}

// The MD5 mednafen names a save by: of the ROM it loads, which for a zip is the one image
// in it (measured with mednafen 1.29: "Game.zip" holding "Inner.md" saves to
// "sav/Game.<MD5 of Inner.md>.sav", the archive's name and the entry's bytes).
std::optional<std::string> rom_md5(const std::filesystem::path& rom) {
    const std::optional<RomFileBytes> read = read_rom_file(rom);
    if (!read)
        return std::nullopt;
    return hash_image(read->bytes.data(), read->bytes.size()).md5;
}

class Mednafen : public EmulatorSavePlace {
  public:
    const char* name() const override { return "mednafen"; }

    std::optional<std::filesystem::path> save_file(const EmulatorGame& game) const override {
        const std::optional<std::filesystem::path> base = mednafen_base(game);
        if (!base || game.rom.empty())
            return std::nullopt;
        const std::filesystem::path folder = *base / "sav";
        const std::string stem = game.rom.stem().u8string();
        const std::filesystem::path plain = folder / std::filesystem::u8path(stem + ".sav");
        if (path_exists(plain))
            return plain;
        const std::optional<std::string> md5 = rom_md5(game.rom);
        if (!md5)
            return std::nullopt;
        return folder / std::filesystem::u8path(stem + "." + *md5 + ".sav");
    }

    SaveLayout layout(Console) const override { return SaveLayout::OddBytes; }

    bool installed() const override {
        const std::optional<std::filesystem::path> base = mednafen_base();
        return (base && path_exists(*base)) || program_found("mednafen");
    }

    // Started as "mednafen <ROM>" (mednafen.html, "Command-line"); on Windows from the
    // archive, unpacked wherever its user likes, commonly under Program Files.
    EmulatorLaunch launch() const override {
        return {"mednafen", "", "{rom}", {{"ProgramFiles", "Mednafen\\mednafen.exe"}}};
    }
};

}  // namespace

const EmulatorSavePlace& mednafen_save_place() {
    static const Mednafen place;
    return place;
}

}  // namespace kestrel
