#pragma once
// A platform whose drives are made up: the simulated dumper on one letter, and any
// number of other drives, so that discovery and the whole device link run without
// hardware.
//
// Paths name a file in a drive's root: "E:\DUMP.ROM". Only the three device files of a
// drive holding a dumper can be opened, and only "CMD.CMD" can be created; each write
// of it is one message that the dumper carries out before write() returns. Every other
// path fails to open. Thread-safe: jobs call it from their own threads.

#include <cstdint>
#include <map>
#include <mutex>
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
    // Read it while no other thread uses the platform.
    const std::vector<char>& probed() const { return probed_; }
    // Forgets the letters probed so far.
    void clear_probed();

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
        char letter = 0;  // the drive the file was opened on
        SimDumper* dumper = nullptr;
        std::string name;
        std::uint32_t position = 0;
        bool writing = false;
    };

    // The dumper of the drive that path names, with the file name in the drive's root;
    // nullptr when the path does not name a device file of an attached dumper.
    SimDumper* device_file(const char* path, char& letter, std::string& name);
    // The open file behind handle, or nullptr; its dumper must still be on its drive.
    OpenFile* live_file(FileHandle file);

    std::mutex mutex_;
    std::map<char, Drive> drives_;
    std::map<FileHandle, OpenFile> files_;
    FileHandle next_handle_ = 1;
    std::vector<char> probed_;
};

}  // namespace kestrel::sim
