// Where each emulator keeps a game's save, from its documented rules, on a home folder of
// the test's own; and export and import through those places, a save that an export
// replaces kept in the vault first.

#include "operations/saves/emulator_save_place.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "device/image_hashes.h"
#include "operations/saves/save_transfer.h"
#include "save_memory_rig.h"

namespace kestrel::test {
namespace {

namespace fs = std::filesystem;

void set_variable(const char* name, const fs::path& value) {
#ifdef _WIN32
    _putenv_s(name, value.string().c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

void unset_variable(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");  // an empty value removes it
#else
    unsetenv(name);
#endif
}

// The environment of one case: the user's folders in a temporary folder, the rest unset;
// put back afterwards. Linux: HOME (and the XDG folders unset). Windows: the profile and its
// application-data folders, the local one where Linux keeps it (~/.local/share), and
// MEDNAFEN_HOME, since mednafen on Windows keeps its files beside its program otherwise.
class Home {
  public:
    Home() {
        for (const char* name : kNames) {
            const char* value = getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unset_variable(name);
        }
#ifdef _WIN32
        set_variable("USERPROFILE", folder_.path());
        set_variable("APPDATA", folder_.path() / "AppData" / "Roaming");
        set_variable("LOCALAPPDATA", folder_.path() / ".local" / "share");
        set_variable("MEDNAFEN_HOME", folder_.path() / ".mednafen");
#else
        set_variable("HOME", folder_.path());
#endif
    }
    ~Home() {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i])
                set_variable(kNames[i], *saved_[i]);
            else
                unset_variable(kNames[i]);
        }
    }
    fs::path path() const {
        return folder_.path();
    }

  private:
    static constexpr const char* kNames[] = {"HOME",          "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                             "MEDNAFEN_HOME", "USERPROFILE",     "APPDATA",
                                             "LOCALAPPDATA"};
    TemporaryFolder folder_;
    std::vector<std::optional<std::string>> saved_;
};

// Where RetroArch reads retroarch.cfg in the home `h`, by default.
fs::path retroarch_config(const fs::path& h) {
#ifdef _WIN32
    return h / "AppData" / "Roaming" / "RetroArch";
#else
    return h / ".config" / "retroarch";
#endif
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(EmulatorSavePlace, FollowsEachEmulatorsRules) {
    const Bytes rom_bytes = save_pattern(4096, 5);
    const std::string rom_md5 = hash_image(rom_bytes.data(), rom_bytes.size()).md5;
    struct Case {
        const char* name;
        const char* emulator;
        // Sets up the home (h) and gives the expected file, relative to it.
        std::function<std::string(const fs::path& h)> arrange;
        SaveLayout md_layout;
    };
    const Case cases[] = {
        {"mednafen: ~/.mednafen, the ROM's MD5 in the name", "mednafen",
         [&](const fs::path&) { return ".mednafen/sav/Sonic 2." + rom_md5 + ".sav"; },
         SaveLayout::OddBytes},
        {"mednafen: <name>.sav where it exists", "mednafen",
         [&](const fs::path& h) {
             write_text(h / ".mednafen/sav/Sonic 2.sav", "x");
             return std::string(".mednafen/sav/Sonic 2.sav");
         },
         SaveLayout::OddBytes},
        {"mednafen: MEDNAFEN_HOME", "mednafen",
         [&](const fs::path& h) {
             set_variable("MEDNAFEN_HOME", h / "m");
             return "m/sav/Sonic 2." + rom_md5 + ".sav";
         },
         SaveLayout::OddBytes},
        {"retroarch: no retroarch.cfg, its saves folder", "retroarch",
         [](const fs::path& h) {
             return fs::relative(retroarch_config(h) / "saves" / "Sonic 2.srm", h).generic_string();
         },
         SaveLayout::OddBytes},
        {"retroarch: savefile_directory with ~, sorted by content and by core", "retroarch",
         [](const fs::path& h) {
             write_text(retroarch_config(h) / "retroarch.cfg",
                        "# a comment\nsavefile_directory = \"~/ra saves\"\n"
                        "sort_savefiles_enable = \"true\"\n"
                        "sort_savefiles_by_content_enable = \"true\"\n");
             return std::string("ra saves/roms/Genesis Plus GX/Sonic 2.srm");
         },
         SaveLayout::OddBytes},
        {"retroarch: savefile_directory default is the content's folder", "retroarch",
         [](const fs::path& h) {
#ifdef _WIN32
             write_text(retroarch_config(h) / "retroarch.cfg",
                        "savefile_directory = \"default\"\n");
#else
             write_text(h / "xdg/retroarch/retroarch.cfg", "savefile_directory = \"default\"\n");
             set_variable("XDG_CONFIG_HOME", h / "xdg");
#endif
             return std::string("roms/Sonic 2.srm");
         },
         SaveLayout::OddBytes},
        {"retroarch: savefiles_in_content_dir", "retroarch",
         [](const fs::path& h) {
             write_text(retroarch_config(h) / "retroarch.cfg",
                        "savefile_directory = \"/elsewhere\"\nsavefiles_in_content_dir = "
                        "\"true\"\nsort_savefiles_enable = \"true\"\n");
             return std::string("roms/Sonic 2.srm");
         },
         SaveLayout::OddBytes},
        {"blastem: ~/.local/share", "blastem",
         [](const fs::path&) { return std::string(".local/share/blastem/Sonic 2/save.sram"); },
         SaveLayout::Packed},
        {"blastem: XDG_DATA_HOME (Windows: LOCALAPPDATA)", "blastem",
         [](const fs::path& h) {
#ifdef _WIN32
             set_variable("LOCALAPPDATA", h / "data");
#else
             set_variable("XDG_DATA_HOME", h / "data");
#endif
             return std::string("data/blastem/Sonic 2/save.sram");
         },
         SaveLayout::Packed},
        {"ares: beside the ROM", "ares",
         [](const fs::path&) { return std::string("roms/Sonic 2.ram"); }, SaveLayout::Packed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        const fs::path rom = home.path() / "roms" / "Sonic 2.md";
        fs::create_directories(rom.parent_path());
        write_file(rom.string(), rom_bytes);
        const std::string expected = c.arrange(home.path());
        const EmulatorSavePlace* place = emulator_save_place(c.emulator);
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->save_file({Console::MD, rom}), home.path() / expected);
        EXPECT_EQ(place->layout(Console::MD), c.md_layout);
    }
    EXPECT_EQ(emulator_save_place("nothing"), nullptr);
}

TEST(SaveTransfer, ExportKeepsTheEmulatorsSaveFirstAndImportReadsItsLayout) {
    Home home;
    const SaveVault vault(home.path() / "vault");
    const fs::path rom = home.path() / "roms" / "Columns.md";
    fs::create_directories(rom.parent_path());
    write_file(rom.string(), save_pattern(4096, 1));
    SaveGame game;
    game.name = "Columns";
    game.rom_path = rom.u8string();
    const Bytes ours = save_pattern(8192, 7), theirs = save_pattern(8192, 9);
    const auto version = vault.store(game, ours, kSourceCartridge);
    ASSERT_TRUE(version);

    // BlastEm's file already holds another save: it is kept before it is replaced.
    SaveTarget blastem;
    blastem.emulator = emulator_save_place("blastem");
    const fs::path file = home.path() / ".local/share/blastem/Columns/save.sram";
    fs::create_directories(file.parent_path());
    write_file(file.string(), theirs);
    const SaveTransferResult exported = export_save(vault, version->id, blastem, {});
    ASSERT_EQ(exported.outcome, SaveTransferOutcome::Done);
    EXPECT_EQ(exported.path, file);
    EXPECT_EQ(read_file(file.string()), ours);
    ASSERT_TRUE(exported.replaced);
    EXPECT_EQ(exported.replaced->source, "import:blastem");
    EXPECT_EQ(vault.bytes_of(*exported.replaced), theirs);

    // mednafen's bus view comes back as the save's own bytes.
    SaveTarget mednafen;
    mednafen.emulator = emulator_save_place("mednafen");
    const SaveTransferResult to_mednafen = export_save(vault, version->id, mednafen, {});
    ASSERT_EQ(to_mednafen.outcome, SaveTransferOutcome::Done);
    EXPECT_EQ(read_file(to_mednafen.path.string()),
              encode_save(ours, SaveLayout::OddBytes, {8192, SaveLanes::Odd}));
    EXPECT_FALSE(to_mednafen.replaced);
    const SaveTransferResult back = import_save(vault, *version, mednafen, {});
    ASSERT_EQ(back.outcome, SaveTransferOutcome::Done);
    EXPECT_EQ(back.layout, SaveLayout::OddBytes);
    EXPECT_EQ(back.version->source, "import:mednafen");
    EXPECT_EQ(vault.bytes_of(*back.version), ours);

    // A file there that fits no layout is left as it is.
    write_file(file.string(), Bytes(100000, 1));
    EXPECT_EQ(export_save(vault, version->id, blastem, {}).outcome,
              SaveTransferOutcome::DoesNotFit);
    EXPECT_EQ(read_file(file.string()).size(), 100000u);
    // Without a ROM, an emulator that names saves after it cannot be served.
    SaveGame nameless = game;
    nameless.rom_path.clear();
    const auto other = vault.store(nameless, ours, kSourceFile);
    EXPECT_EQ(export_save(vault, other->id, mednafen, {}).outcome, SaveTransferOutcome::NoRom);
    // A save read before its cartridge was dumped names no ROM; a later version of the same
    // cartridge does, and serves it.
    SaveGame before_dump = nameless;
    before_dump.serial = "GM 00001009-00";
    before_dump.checksum = "0x1a2b";
    SaveGame after_dump = before_dump;
    after_dump.rom_path = rom.u8string();
    const auto early = vault.store(before_dump, ours, kSourceCartridge);
    ASSERT_TRUE(early && vault.store(after_dump, theirs, kSourceBeforeWrite));
    const SaveTransferResult served = export_save(vault, early->id, mednafen, {});
    EXPECT_EQ(served.outcome, SaveTransferOutcome::Done);
    EXPECT_EQ(served.path, to_mednafen.path);
}

}  // namespace
}  // namespace kestrel::test
