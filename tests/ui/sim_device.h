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

namespace kestrel::uitest {

// A ROM whose bytes differ from byte to byte and from bank to bank.
std::vector<std::uint8_t> patterned_rom(std::size_t size);

// Forwards everything to a simulated platform; while closed, reads of "DUMP.ROM" wait.
class GatedPlatform : public Platform {
  public:
    explicit GatedPlatform(Platform& inner) : inner_(inner) {}

    // Makes later ROM reads wait until open() is called.
    void close_gate();
    // Lets waiting and later ROM reads go on.
    void open_gate();
    // Number of ROM reads that have waited at the closed gate.
    int held_reads() const { return held_reads_; }

    std::uint32_t present_drives() override { return inner_.present_drives(); }
    bool is_removable(const char* root) override { return inner_.is_removable(root); }
    bool volume_label(const char* root, char (&label)[256]) override {
        return inner_.volume_label(root, label);
    }
    FileHandle open_read(const char* path) override;
    FileHandle create_write(const char* path) override { return inner_.create_write(path); }
    bool seek(FileHandle file, std::uint32_t offset) override { return inner_.seek(file, offset); }
    bool read(FileHandle file, void* buffer, std::uint32_t length, std::uint32_t* count) override;
    bool write(FileHandle file, const void* data, std::uint32_t length,
               std::uint32_t* count) override {
        return inner_.write(file, data, length, count);
    }
    void close(FileHandle file) override;

  private:
    Platform& inner_;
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
