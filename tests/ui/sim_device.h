#pragma once
// A simulated dumper on drive E, installed as the device link's platform for the lifetime
// of the object, and a platform that can hold reads of the ROM file.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "sim/sim_dumper.h"
#include "sim/sim_platform.h"
#include "tests/sim/forwarding_platform.h"

namespace kestrel::uitest {

// A ROM whose bytes differ from byte to byte and from bank to bank.
std::vector<std::uint8_t> patterned_rom(std::size_t size);

// Forwards everything to a simulated platform; while closed, reads of "DUMP.ROM" wait.
class GatedPlatform : public sim::testing::ForwardingPlatform {
  public:
    using ForwardingPlatform::ForwardingPlatform;

    // Makes later ROM reads wait until open() is called.
    void close_gate();
    // Lets waiting and later ROM reads go on.
    void open_gate();
    // Number of ROM reads that have waited at the closed gate.
    int held_reads() const { return held_reads_; }

    FileHandle open_read(const char* path) override;
    bool read(FileHandle file, void* buffer, std::uint32_t length, std::uint32_t* count) override;
    void close(FileHandle file) override;

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool closed_ = false;
    std::atomic<int> held_reads_{0};
    std::set<FileHandle> rom_files_;
};

// The dumper with one cartridge, on drive E of a simulated platform that the device link
// uses until the object goes away.
class SimDevice {
  public:
    SimDevice(sim::Console console, std::vector<std::uint8_t> rom);
    ~SimDevice();
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    sim::SimDumper dumper;
    sim::SimPlatform platform;
    GatedPlatform gate{platform};
};

}  // namespace kestrel::uitest
