#pragma once
// Command line of kestrel-sim: what to mount, where, and with which faults.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_dumper.h"

namespace kestrel::sim {

// Everything kestrel-sim needs to mount one simulated dumper.
struct SimOptions {
    Console console = Console::MD;
    std::string label = "KESTREL SIM";           // the mount's source name
    std::array<std::uint8_t, 16> firmware_id{};  // zero-padded firmware text
    SimFaults faults;
    SimMapper mapper = SimMapper::Sega;  // SMS: how the cartridge selects its banks
    std::string log_commands_path;       // empty: no command log
    bool foreground = false;
    std::string rom_path;
    std::vector<std::uint8_t> rom;  // the ROM image, read whole
    std::string mount_point;
    // Save memory: battery contents loaded from sram_path (when it exists) and written back
    // there on unmount; none without --sram or --sram-size.
    std::string sram_path;
    SimSaveMemory save_memory;
    std::vector<std::uint8_t> sram;
};

// Outcome of parsing: run with the options, print help or the version, or fail with a message.
struct ParseResult {
    enum class Action { Run, Help, Version, Fail } action = Action::Fail;
    SimOptions options;
    std::string message;  // why the command line was refused
};

// Firmware text the simulator reports when --firmware is not given.
inline constexpr const char* kDefaultFirmware = "KSIM FW 1.00";

// Parses argv (argv[0] is the program) and checks its arguments: reads the ROM image and
// tests that the mount point is an empty folder. Nothing is mounted here.
ParseResult parse_sim_options(int argc, const char* const* argv);

// The --help text.
std::string sim_usage();

}  // namespace kestrel::sim
