/*
 * Supplies the Linux platform tests with temporary folders, files, predictable bytes, invented
 * device facts and mount table text. A folder keeps its path only once it has been made, and that
 * path decides whether the destructor deletes anything. The file helpers report no failure to
 * their caller.
 */
#include "tests/device/linux_test_support.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kestrel::test {

TempFolder::TempFolder(const std::string& base) {
    std::string pattern = base + "/kestrel-linux-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer.
    if (mkdtemp(pattern.data())) {
        path_ = pattern;
    }
}

TempFolder::~TempFolder() {
    if (ok()) {
        // With an error code to fill, remove_all reports a failed removal there instead of
        // throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> pattern_bytes(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // With seed 0, offsets 0, 256 and 65536 give 0, 7 and 13.
        bytes[i] = static_cast<std::uint8_t>(i ^ (i >> 8) * 7 ^ (i >> 16) * 13 ^ seed);
    }
    return bytes;
}

bool FakeDeviceFacts::is_hotpluggable(const MountEntry& mount) {
    const auto device = devices.find(mount.source);
    return device != devices.end() && device->second.hotpluggable;
}

std::string FakeDeviceFacts::label(const MountEntry& mount) {
    const auto device = devices.find(mount.source);
    return device != devices.end() ? device->second.label : std::string();
}

std::string mountinfo_line(int id, const std::string& target, const std::string& fstype,
                           const std::string& source, const std::string& devno,
                           const std::string& root) {
    // Nothing is escaped here, so a space in target would split the field.
    return std::to_string(id) + " 1 " + devno + " " + root + " " + target +
           " rw,relatime shared:" + std::to_string(id) + " - " + fstype + " " + source + " rw\n";
}

}  // namespace kestrel::test
