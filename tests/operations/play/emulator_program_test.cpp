// The emulator's command line, split and filled in as kestrel-cli play and the window start
// it; RetroArch's core found by its name or its info file; and the emulator's process as the
// system starts it and reports its end.

#include "operations/play/emulator_program.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>

#include "device/image_hashes.h"
#include "operations/play/emulator_process.h"
#include "operations/play/retroarch_cores.h"
#include "tests/operations/saves/save_memory_rig.h"
#include "tests/support/scoped_variable.h"

namespace kestrel::test {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Follows an emulator from its argument text to its end as a process: split_arguments cuts the
// text into words, emulator_command puts the ROM and the core among them, find_retroarch_core and
// find_emulator look for what is installed, and EmulatorProcess starts a command and reports how
// it ended. The lookups run on temporary folders filled step by step, so the order of the steps in
// a case matters, and they are skipped where this machine's own cores or RetroArch could answer
// instead. In SplitCase, no words at all (nullopt) means the text is refused, while an empty list
// is a valid text without arguments.
struct SplitCase {
    const char* text;
    std::optional<Words> words;
};

TEST(EmulatorArguments, AreSplitIntoWordsWithSimpleQuoting) {
    // Quoted pieces that touch join into one word, so 'it''s' gives its. A backslash outside
    // quotes keeps the space after it in the word, but inside single quotes it is an ordinary
    // character. An empty pair of quotes still makes a word, and a quote left open refuses the
    // whole text.
    const SplitCase cases[] = {
        {"-sound 0 {rom}", Words{"-sound", "0", "{rom}"}},
        {"  -L   \"/cores/genesis plus.so\"\t{rom} ",
         Words{"-L", "/cores/genesis plus.so", "{rom}"}},
        {"'it''s' \"a \\\"b\\\"\"", Words{"its", "a \"b\""}},
        {"a\\ b 'c\\d'", Words{"a b", "c\\d"}},
        {"--fullscreen ''", Words{"--fullscreen", ""}},
        {"", Words{}},
        {"-L \"open", std::nullopt},
        {"'open", std::nullopt},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(split_arguments(c.text), c.words) << c.text;
}

TEST(EmulatorArguments, PutTheRomAndTheCoreInPlaceAsWholeWords) {
    // No sandbox and no core are set, so the command is the program's own words, the arguments and
    // the ROM.
    EmulatorProgram mednafen;
    mednafen.emulator = emulator_save_place("mednafen");
    mednafen.command = {"/usr/games/mednafen"};
    // The spaces and the ampersand in the name must reach the emulator within a single word, with
    // no quoting added.
    const fs::path rom = fs::u8path("/games/Sonic & Knuckles (W).md");
    EXPECT_EQ(emulator_command(mednafen, {}, rom), (Words{"/usr/games/mednafen", rom.u8string()}));
    // The ROM takes the place of {rom} in the middle and is not added a second time at the end.
    EXPECT_EQ(emulator_command(mednafen, {"-sound", "0", "{rom}", "-fs", "1"}, rom),
              (Words{"/usr/games/mednafen", "-sound", "0", rom.u8string(), "-fs", "1"}));
    // Without {rom}, the ROM comes last; inside a word, it is put there.
    EXPECT_EQ(emulator_command(mednafen, {"-sound", "0"}, rom),
              (Words{"/usr/games/mednafen", "-sound", "0", rom.u8string()}));
    // A {rom} inside a longer word counts as the ROM's place too, so nothing follows it.
    EXPECT_EQ(emulator_command(mednafen, {"--load={rom}"}, rom),
              (Words{"/usr/games/mednafen", "--load=" + rom.u8string()}));

    EmulatorProgram retroarch;
    retroarch.emulator = emulator_save_place("retroarch");
    retroarch.command = {"/usr/bin/flatpak", "run", "--file-forwarding", "org.libretro.RetroArch"};
    // For this Flatpak command the core goes in as -L and its path ahead of the ROM, and the ROM
    // stands between two @@ words. With --file-forwarding, flatpak takes what is between them as
    // files to make available inside the sandbox.
    retroarch.sandbox = fs::u8path("/home/u/.var/app/org.libretro.RetroArch");
    retroarch.core = fs::u8path("/cores/genesis_plus_gx_libretro.so");
    EXPECT_EQ(emulator_command(retroarch, {}, rom),
              (Words{"/usr/bin/flatpak", "run", "--file-forwarding", "org.libretro.RetroArch", "-L",
                     "/cores/genesis_plus_gx_libretro.so", "@@", rom.u8string(), "@@"}));
}

#ifndef _WIN32
// The parent folders are made first because ofstream does not create them. An empty text leaves an
// empty file, which is enough for the cores and the flatpak program here: they are looked up but
// not run.
void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// RetroArch's folders in a Flatpak sandbox of the test's own, so that the user's are not read.
TEST(RetroArchCores, GenesisPlusGxFirstThenACoreWhoseInfoListsTheConsole) {
    // A core installed in one of these could be found in place of the test's own, and the case
    // starts by expecting none.
    for (const char* system : {"/usr/lib/x86_64-linux-gnu/libretro", "/usr/lib/libretro"}) {
        if (fs::exists(system))
            GTEST_SKIP() << "libretro cores are installed in " << system;
    }
    TemporaryFolder sandbox;
    EmulatorGame place;
    // With the sandbox set, RetroArch's folders are looked for under its config/retroarch, which
    // is still empty at the first lookup.
    place.sandbox = sandbox.path();
    const fs::path config = sandbox.path() / "config" / "retroarch";
    EXPECT_FALSE(find_retroarch_core(Console::MD, place, {}).core);

    // Neither core is Genesis Plus GX, so the info files must decide: for SMS, picodrive's
    // extensions include sms, while snes9x's smc and sfc do not match.
    write_text(config / "cores" / "picodrive_libretro.so", "");
    write_text(config / "cores" / "snes9x_libretro.so", "");
    write_text(config / "info" / "picodrive_libretro.info",
               "display_name = \"Sega - MS/GG/MD/CD/32X (PicoDrive)\"\n"
               "supported_extensions = \"bin|gen|smd|md|32x|cue|iso|sms\"\n");
    write_text(config / "info" / "snes9x_libretro.info", "supported_extensions = \"smc|sfc\"\n");
    const RetroArchCores listed = find_retroarch_core(Console::SMS, place, {});
    EXPECT_EQ(listed.core, config / "cores" / "picodrive_libretro.so");
    // The searched folders are reported along with the core, the sandbox's own cores folder first.
    EXPECT_EQ(listed.folders.front(), config / "cores");

    // Both cores now suit MD, since picodrive's info lists md, and Genesis Plus GX must win. It
    // has no info file here, so its file name alone is enough.
    write_text(config / "cores" / "genesis_plus_gx_libretro.so", "");
    EXPECT_EQ(find_retroarch_core(Console::MD, place, {}).core,
              config / "cores" / "genesis_plus_gx_libretro.so");
}

// RetroArch installed as a Flatpak for the user: run through flatpak, its core and its saves in
// its own folder under ~/.var/app.
TEST(EmulatorProgram, FindsAFlatpakAndItsOwnFolders) {
    // Either of these installations would spoil the first expectation, that RetroArch is not
    // installed.
    if (program_path("retroarch") || fs::exists("/var/lib/flatpak/app/org.libretro.RetroArch"))
        GTEST_SKIP() << "RetroArch is installed on this machine";
    for (const char* system : {"/usr/lib/x86_64-linux-gnu/libretro", "/usr/lib/libretro"}) {
        if (fs::exists(system))
            GTEST_SKIP() << "libretro cores are installed in " << system;
    }
    TemporaryFolder home;
    // HOME and PATH point into the temporary folder for this case. They are declared after it, so
    // they go out of scope before the folder does.
    const ScopedVariable home_variable("HOME", home.path().string());
    const ScopedVariable path_variable("PATH", (home.path() / "bin").string());
    // The three lookups add one thing at a time: flatpak alone gives NotInstalled, the app's
    // folder gives NoCore, and a core in the sandbox gives Found.
    write_text(home.path() / "bin" / "flatpak", "");
    EXPECT_EQ(find_emulator(*emulator_save_place("retroarch"), Console::MD).search,
              EmulatorSearch::NotInstalled);
    fs::create_directories(home.path() / ".local/share/flatpak/app/org.libretro.RetroArch");
    EXPECT_EQ(find_emulator(*emulator_save_place("retroarch"), Console::MD).search,
              EmulatorSearch::NoCore);

    const fs::path sandbox = home.path() / ".var/app/org.libretro.RetroArch";
    // The core goes into the app's own folder under .var/app, apart from the installation folder
    // made above.
    write_text(sandbox / "config/retroarch/cores/genesis_plus_gx_libretro.so", "");
    const EmulatorFinding found = find_emulator(*emulator_save_place("retroarch"), Console::MD);
    ASSERT_EQ(found.search, EmulatorSearch::Found);
    EXPECT_EQ(found.program->command, (Words{(home.path() / "bin" / "flatpak").string(), "run",
                                             "--file-forwarding", "org.libretro.RetroArch"}));
    EXPECT_EQ(found.program->sandbox, sandbox);
    EXPECT_EQ(found.program->core, sandbox / "config/retroarch/cores/genesis_plus_gx_libretro.so");
    // The sandbox that the lookup found is handed on to the game, and this leads save_file to the
    // app's own saves folder instead of the user's RetroArch folder.
    EmulatorGame game;
    game.rom = "/games/Columns.md";
    game.sandbox = found.program->sandbox;
    EXPECT_EQ(emulator_save_place("retroarch")->save_file(game),
              sandbox / "config/retroarch/saves/Columns.srm");
}

TEST(EmulatorProcess, ReportsTheExitStatusAndACrash) {
    EmulatorProcess exits;
    std::string cause;
    ASSERT_EQ(exits.start({"/bin/sh", "-c", "exit 3"}, cause), ProcessStart::Started);
    // The 20 seconds are only an upper limit for a slow machine; the wait should return as soon as
    // the shell has exited.
    const std::optional<ProcessEnding> ended = exits.wait_for(std::chrono::seconds(20));
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->crashed);
    EXPECT_EQ(ended->exit_code, 3);

    EmulatorProcess crashes;
    // In sh, $$ is the shell's own process id, so the shell ends itself by the signal. A process
    // ended by a signal counts as crashed, and exit_code then holds the signal's number instead of
    // an exit status.
    ASSERT_EQ(crashes.start({"/bin/sh", "-c", "kill -SEGV $$"}, cause), ProcessStart::Started);
    const std::optional<ProcessEnding> crashed = crashes.wait_for(std::chrono::seconds(20));
    ASSERT_TRUE(crashed);
    EXPECT_TRUE(crashed->crashed);
    EXPECT_EQ(crashed->exit_code, SIGSEGV);

    // One that runs until it is asked to stop.
    EmulatorProcess runs;
    ASSERT_EQ(runs.start({"/bin/sleep", "60"}, cause), ProcessStart::Started);
    // A wait that runs out returns nothing and leaves the process running, so the same object can
    // be stopped and waited for again.
    EXPECT_FALSE(runs.wait_for(std::chrono::milliseconds(100)));
    // The end still has to be fetched with wait_for. It shows SIGTERM and counts as crashed
    // although it was asked for, so a caller that stops an emulator must tell this apart from a
    // real crash itself.
    runs.stop();
    const std::optional<ProcessEnding> stopped = runs.wait_for(std::chrono::seconds(20));
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopped->crashed);
    EXPECT_EQ(stopped->exit_code, SIGTERM);
}
#endif

#ifdef _WIN32
// Without MEDNAFEN_HOME, mednafen on Windows keeps its saves in "sav" beside its program,
// which a play knows.
TEST(EmulatorProgram, MednafenOnWindowsKeepsItsSavesBesideItsProgram) {
    const ScopedVariable no_home("MEDNAFEN_HOME", nullptr);
    TemporaryFolder folder;
    // The save's name contains the MD5 of the ROM's content, so the file must really exist and
    // hold the same bytes that are hashed below.
    const std::vector<char> rom(128 * 1024, 'K');
    std::ofstream(folder.path() / "Columns.md", std::ios::binary).write(rom.data(), rom.size());
    EmulatorGame game;
    game.rom = folder.path() / "Columns.md";
    const EmulatorSavePlace& mednafen = *emulator_save_place("mednafen");
    // While the game names no program, there is no folder to put "sav" in, and save_file returns
    // nothing.
    EXPECT_FALSE(mednafen.save_file(game));
    game.program = folder.path() / "Mednafen" / "mednafen.exe";
    EXPECT_EQ(mednafen.save_file(game),
              folder.path() / "Mednafen" / "sav" /
                  ("Columns." + hash_image(rom.data(), rom.size()).md5 + ".sav"));
}

// cmd.exe gets its words back as the C runtime parses them: "exit 3" whole.
TEST(EmulatorProcess, QuotesEachWordAndReportsTheExitStatus) {
    const char* shell = std::getenv("ComSpec");
    if (shell == nullptr)
        GTEST_SKIP() << "ComSpec names no command interpreter";
    EmulatorProcess exits;
    std::string cause;
    ASSERT_EQ(exits.start({shell, "/c", "exit 3"}, cause), ProcessStart::Started) << cause;
    const std::optional<ProcessEnding> ended = exits.wait_for(std::chrono::seconds(60));
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->crashed);
    EXPECT_EQ(ended->exit_code, 3);
}
#endif

TEST(EmulatorProcess, AProgramThatIsNotThereIsNotFound) {
    TemporaryFolder folder;
    EmulatorProcess process;
    std::string cause;
    // A failed start gives its reason in cause and leaves no process behind, so the wait below has
    // no ending to report.
    EXPECT_EQ(process.start({(folder.path() / "no-emulator.exe").u8string(), "game.md"}, cause),
              ProcessStart::NotFound);
    EXPECT_FALSE(cause.empty());
    EXPECT_FALSE(process.wait_for(std::chrono::milliseconds(10)));
}

}  // namespace
}  // namespace kestrel::test
