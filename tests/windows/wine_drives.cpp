#include "wine_drives.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "device/device_link.h"
#include "device/platform.h"

namespace kestrel::wine {

namespace {

constexpr std::uint32_t kFirmwareIdOffset = 0x8000;
constexpr std::size_t kStatusFileSize = 0x9000;
constexpr std::size_t kRomFileSize = 0x40000;
const char* const kDeviceFiles[] = {"CMD.CMD", "K-DRIVER.DMP", "DUMP.ROM"};

// Layout the tests rely on, as documented in wine_drives.h.
struct Expected {
    char letter;
    bool removable;
};
constexpr Expected kLayout[] = {{'B', true}, {'C', true},  {'D', true},
                                {'E', true}, {'F', false}, {'G', true}};

}  // namespace

std::vector<WineDrive> prepared_drives() {
    std::vector<WineDrive> drives;
    const char* listed = std::getenv("KESTREL_WINE_DRIVES");
    if (listed == nullptr) {
        return drives;
    }
    std::istringstream entries(listed);
    std::string entry;
    while (entries >> entry) {
        const std::size_t type_end = entry.find(':', 2);
        if (entry.size() < 3 || entry[1] != ':' || type_end == std::string::npos) {
            ADD_FAILURE() << "malformed KESTREL_WINE_DRIVES entry \"" << entry << "\"";
            continue;
        }
        const std::string type = entry.substr(2, type_end - 2);
        if (type != "removable" && type != "fixed") {
            ADD_FAILURE() << "unknown drive type in KESTREL_WINE_DRIVES entry \"" << entry << "\"";
            continue;
        }
        drives.push_back({entry[0], type == "removable", entry.substr(type_end + 1)});
    }
    return drives;
}

std::string drive_path(char letter, const std::string& name) {
    return std::string{letter} + ":\\" + name;
}

std::vector<std::uint8_t> patterned_bytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    ASSERT_TRUE(out) << "cannot write " << path;
}

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void put_device_files(char letter, const std::array<std::uint8_t, 16>& firmware_id) {
    std::vector<std::uint8_t> status = patterned_bytes(kStatusFileSize, 0x5354);
    std::copy(firmware_id.begin(), firmware_id.end(), status.begin() + kFirmwareIdOffset);
    write_file(drive_path(letter, "K-DRIVER.DMP"), status);
    write_file(drive_path(letter, "DUMP.ROM"), patterned_bytes(kRomFileSize, 0x524F4D));
}

void remove_device_files(char letter) {
    for (const char* name : kDeviceFiles) {
        std::remove(drive_path(letter, name).c_str());
    }
}

void WineDrivesTest::SetUp() {
    drives_ = prepared_drives();
    if (drives_.empty()) {
        GTEST_SKIP() << "KESTREL_WINE_DRIVES is not set: run these tests through "
                        "scripts/test-windows.sh";
    }
    for (const Expected& expected : kLayout) {
        const auto prepared = std::find_if(drives_.begin(), drives_.end(), [&](const WineDrive& d) {
            return d.letter == expected.letter;
        });
        ASSERT_NE(prepared, drives_.end()) << "KESTREL_WINE_DRIVES lacks drive " << expected.letter;
        ASSERT_EQ(prepared->removable, expected.removable)
            << "drive " << expected.letter << " is prepared with the wrong type";
    }
    for (const WineDrive& prepared : drives_) {
        remove_device_files(prepared.letter);
    }
    device_link = DeviceLink{};
}

void WineDrivesTest::TearDown() {
    set_platform(nullptr);
    for (const WineDrive& prepared : drives_) {
        remove_device_files(prepared.letter);
    }
    device_link = DeviceLink{};
}

const WineDrive& WineDrivesTest::drive(char letter) const {
    const auto found = std::find_if(drives_.begin(), drives_.end(),
                                    [letter](const WineDrive& d) { return d.letter == letter; });
    if (found == drives_.end()) {
        ADD_FAILURE() << "KESTREL_WINE_DRIVES lacks drive " << letter;
        static const WineDrive missing{'?', false, {}};
        return missing;
    }
    return *found;
}

}  // namespace kestrel::wine
