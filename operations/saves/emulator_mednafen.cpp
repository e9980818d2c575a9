// mednafen's save files. From its documentation (mednafen.html, "Base directory" and
// "filesys.path_sav"; fname_format.txt): the base directory is $MEDNAFEN_HOME, else
// ~/.mednafen; saves go to its "sav" folder; the default name pattern filesys.fname_sav is
// "%F.%M%x": %F the ROM file's name without its extension, %M empty on the first try and
// the game's MD5 and a period on the second, %x "sav". So "<name>.sav" is used when it
// exists, else "<name>.<MD5 of the ROM>.sav". The MD module (md.html) keeps the bus view;
// the SMS module loads the RAM followed by 0xFF up to 32 KiB (save_layout.h).
// On Windows mednafen's base is the folder of its program unless MEDNAFEN_HOME is set:
// without it, no place is told.

#include <fstream>
#include <iterator>
#include <vector>

#include "device/image_hashes.h"
#include "operations/saves/emulator_save_place.h"

namespace kestrel {
namespace {

std::optional<std::filesystem::path> mednafen_base() {
    if (auto home = environment_path("MEDNAFEN_HOME"))
        return home;
#ifdef _WIN32
    return std::nullopt;
#else
    if (auto home = home_folder())
        return *home / ".mednafen";
    return std::nullopt;
#endif
}

std::optional<std::string> file_md5(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return hash_image(bytes.data(), bytes.size()).md5;
}

class Mednafen : public EmulatorSavePlace {
  public:
    const char* name() const override { return "mednafen"; }

    std::optional<std::filesystem::path> save_file(const EmulatorGame& game) const override {
        const std::optional<std::filesystem::path> base = mednafen_base();
        if (!base || game.rom.empty())
            return std::nullopt;
        const std::filesystem::path folder = *base / "sav";
        const std::string stem = game.rom.stem().u8string();
        const std::filesystem::path plain = folder / std::filesystem::u8path(stem + ".sav");
        if (path_exists(plain))
            return plain;
        const std::optional<std::string> md5 = file_md5(game.rom);
        if (!md5)
            return std::nullopt;
        return folder / std::filesystem::u8path(stem + "." + *md5 + ".sav");
    }

    SaveLayout layout(Console) const override { return SaveLayout::OddBytes; }

    bool installed() const override {
        const std::optional<std::filesystem::path> base = mednafen_base();
        return (base && path_exists(*base)) || program_found("mednafen");
    }
};

}  // namespace

const EmulatorSavePlace& mednafen_save_place() {
    static const Mednafen place;
    return place;
}

}  // namespace kestrel
