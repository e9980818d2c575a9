#pragma once
// A platform whose drives are made up: the simulated dumper on one letter, and any
// number of other drives, so that discovery and the whole device link run without
// hardware.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/platform.h"
#include "sim/sim_dumper.h"

namespace kestrel::sim {

class SimPlatform : public Platform {
public:
    // A platform with no drives at all.
    SimPlatform() = default;

    // Puts the dumper (not owned) on drive `letter`, as a removable drive.
    void attach(char letter, SimDumper* dumper);
    // Takes the dumper off its drive: the drive disappears.
    void detach(char letter);
    // Adds a drive with no dumper on it (removable or fixed), whose files cannot be opened.
    void add_other_drive(char letter, bool removable, std::string label = {});

    // Letters whose root was asked for its drive type, in order (the probes of a scan).
    const std::vector<char>& probed() const { return probed_; }

    std::uint32_t present_drives() override;
    bool is_removable(const char* root) override;
    bool volume_label(const char* root, char (&label)[256]) override;
    FileHandle open_read(const char* path) override;
    FileHandle create_write(const char* path) override;
    bool seek(FileHandle file, std::uint32_t offset) override;
    bool read(FileHandle file, void* buffer, std::uint32_t length, std::uint32_t* count) override;
    bool write(FileHandle file, const void* data, std::uint32_t length,
               std::uint32_t* count) override;
    void close(FileHandle file) override;

private:
    struct Drive {
        SimDumper* dumper = nullptr;
        bool removable = true;
        std::string label;
    };
    struct OpenFile {
        SimDumper* dumper = nullptr;
        std::string name;
        std::uint32_t position = 0;
        bool writing = false;
        std::vector<std::uint8_t> written;
    };

    std::mutex mutex_;
    std::map<char, Drive> drives_;
    std::map<FileHandle, OpenFile> files_;
    FileHandle next_handle_ = 1;
    std::vector<char> probed_;
};

}  // namespace kestrel::sim
