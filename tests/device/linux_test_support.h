#pragma once
// Fixtures of the Linux platform tests: temporary folders with files in them, and device
// facts made up per device node.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "device/linux_device_facts.h"

namespace kestrel::test {

// A fresh folder under base, removed with everything in it at the end of the test.
class TempFolder {
  public:
    explicit TempFolder(const std::string& base = "/tmp");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // False when the folder could not be made (base missing or read-only).
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // The path of name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Writes bytes to path, replacing the file.
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Writes text to path, replacing the file.
void write_text(const std::string& path, const std::string& text);
// The whole content of path; empty when it cannot be read.
std::vector<std::uint8_t> read_file(const std::string& path);
// size bytes that differ from their neighbours at every 256-byte and 64 KiB stride, so that a
// read from a wrong offset cannot pass.
std::vector<std::uint8_t> pattern_bytes(std::size_t size, std::uint32_t seed = 0);

// Device facts for the device nodes a test names; every other device is fixed and unlabelled.
class FakeDeviceFacts : public DeviceFacts {
  public:
    struct Device {
        bool hotpluggable;
        std::string label;
    };
    std::map<std::string, Device> devices;  // by device node ("/dev/sdb1")

    bool is_hotpluggable(const MountEntry& mount) override;
    std::string label(const MountEntry& mount) override;
};

// Facts that call every device hot-pluggable and label it with its node.
class EverythingHotpluggable : public DeviceFacts {
  public:
    bool is_hotpluggable(const MountEntry&) override { return true; }
    std::string label(const MountEntry& mount) override { return mount.source; }
};

// One line of a mountinfo table: a file system of type fstype from source at target.
std::string mountinfo_line(int id, const std::string& target, const std::string& fstype,
                           const std::string& source, const std::string& devno = "8:17",
                           const std::string& root = "/");

}  // namespace kestrel::test
