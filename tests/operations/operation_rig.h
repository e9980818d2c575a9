#pragma once
// The common ground of the core's tests: a simulated dumper installed as the device link's
// platform, a temporary folder for image files, and the events an operation reported,
// written out as short texts so that a failing case shows what happened.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "operations/events.h"
#include "sim/sim_dumper.h"
#include "sim/sim_platform.h"
#include "tests/sim/installed_sim_platform.h"
#include "tests/support/file_contents.h"

namespace kestrel::test {

// An event as a short text: "PieceRead 0x20000+0x20000/0x40000".
std::string describe(const Event& event);
// A ROM size finding as a short text: "size 0x80000 from header, bus confirms".
std::string describe(const RomSizeFinding& size);
// A serial looked up in the DATs: "DatSerial found T-1-00 x1 {Game (Japan)} dat 0x80000 bus
// confirms rom 0x80000".
std::string describe(const DatSerialLooked& looked);

// Collects an operation's events as texts.
class EventLog {
  public:
    EventSink sink() {
        return [this](const Event& event) { texts.push_back(describe(event)); };
    }
    std::vector<std::string> texts;
};

// A machine with the dumper on drive E (unless it has no cartridge) and a fresh temporary
// folder; the platform is installed and the link state cleared for the rig's lifetime.
class OperationRig {
  public:
    OperationRig();  // no dumper
    OperationRig(sim::Console console, std::vector<std::uint8_t> rom);
    ~OperationRig();
    OperationRig(const OperationRig&) = delete;
    OperationRig& operator=(const OperationRig&) = delete;

    sim::SimDumper& dumper() { return *dumper_; }
    // A path in the temporary folder.
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    // The names in the temporary folder, sorted.
    std::vector<std::string> folder_entries() const;

  private:
    void install();

    sim::testing::InstalledSimPlatform platform_;
    std::unique_ptr<sim::SimDumper> dumper_;
    std::filesystem::path folder_;
};

}  // namespace kestrel::test
