#pragma once
// The common ground of the save-memory tests: a simulated dumper with save memory on
// drive E, a temporary folder for save files, MD ROMs with a save-memory header field, and
// the events an operation reported as short texts.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "device/platform.h"
#include "operations/saves/save_memory_events.h"
#include "sim/sim_dumper.h"
#include "sim/sim_platform.h"
#include "tests/sim/forwarding_platform.h"
#include "tests/support/temporary_folder.h"

namespace kestrel::test {

using Bytes = std::vector<std::uint8_t>;

// An event as a short text: "SaveBytesRead 0x2000/0x4000".
std::string describe(const SaveMemoryEvent& event);

// Collects a save-memory operation's events as texts.
class SaveEventLog {
  public:
    SaveMemoryEventSink sink() {
        return [this](const SaveMemoryEvent& event) { texts.push_back(describe(event)); };
    }
    bool has(const std::string& text) const;
    std::vector<std::string> texts;
};

// An MD ROM of `size` bytes with a header that ends the ROM at size - 1 and, when `ra` is
// not empty, carries those 12 bytes as the save-memory field at 0x1B0.
Bytes md_rom_with_save_field(std::size_t size, const Bytes& ra);
// The 12-byte "RA" field: type byte, marker, start and end.
Bytes ra_field(std::uint8_t type, std::uint8_t marker, std::uint32_t start, std::uint32_t end);

// Distinct, non-repeating bytes: a save that shows where any byte went.
Bytes save_pattern(std::size_t size, std::uint8_t seed);

// Sees every write of "CMD.CMD" before the simulated platform carries it out.
class WatchedPlatform : public sim::testing::ForwardingPlatform {
  public:
    using ForwardingPlatform::ForwardingPlatform;
    std::function<void(const void* data, std::uint32_t length)> on_command_write;

    bool write(FileHandle file, const void* data, std::uint32_t length,
               std::uint32_t* count) override {
        if (on_command_write)
            on_command_write(data, length);
        return ForwardingPlatform::write(file, data, length, count);
    }
};

// The dumper holding `rom` with the given save memory, on drive E of a watched simulated
// platform installed for the rig's lifetime, and a fresh temporary folder.
class SaveMemoryRig {
  public:
    SaveMemoryRig(sim::Console console, Bytes rom, const sim::SimSaveMemory& save, Bytes contents);
    ~SaveMemoryRig();
    SaveMemoryRig(const SaveMemoryRig&) = delete;
    SaveMemoryRig& operator=(const SaveMemoryRig&) = delete;

    sim::SimDumper dumper;
    WatchedPlatform& watched() { return watched_; }
    std::string path(const std::string& name) const { return (folder_.path() / name).string(); }
    // A save vault and a dump history of the rig's own, in a data folder beside.
    std::filesystem::path vault() const { return data_.path() / "saves"; }
    std::filesystem::path history() const { return data_.path() / "dumps.jsonl"; }
    // The names in the temporary folder, sorted.
    std::vector<std::string> folder_entries() const;

  private:
    sim::SimPlatform platform_;
    WatchedPlatform watched_{platform_};
    TemporaryFolder folder_;
    TemporaryFolder data_;
};

Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& bytes);

}  // namespace kestrel::test
