#pragma once
// Test fixture: mednafen run headless (SDL's dummy video and audio drivers, no sound) on one
// ROM for a while, then told to quit with SIGTERM, on which it writes the game's save as it
// does when the user quits.

#include <chrono>
#include <string>

namespace kestrel::emulator::test {

struct MednafenRun {
    bool ended_by_itself = false;  // it quit before it was told to: it refused the game
    bool quit_when_told = false;   // it ended within the time after SIGTERM
    std::string output;            // its standard output and error
};

// How mednafen is told where its saves are.
enum class MednafenSaves {
    Plain,    // MEDNAFEN_HOME `home`, saves in `home`/sav named "<ROM's name>.sav"
    Default,  // HOME `home`: its own defaults, ~/.mednafen/sav and its own names
};

// Runs `program` on `rom` for `run_for` from the start of the emulation, its base folder
// and save names as `saves` says.
MednafenRun run_mednafen(const std::string& program, const std::string& home,
                         const std::string& rom, std::chrono::milliseconds run_for,
                         MednafenSaves saves = MednafenSaves::Plain);

}  // namespace kestrel::emulator::test
