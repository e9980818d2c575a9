// Finding the dumper through the Win32 calls, on drives that Wine maps to folders.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "device/platform.h"
#include "wine_drives.h"

namespace kestrel::wine {
namespace {

// Nine characters are given and the remaining seven bytes are zero; the tests compare all 16, so
// the padding counts too.
constexpr std::array<std::uint8_t, 16> kFirmwareId = {'K', 'D', 'R', 'V', '-', '2', '.', '0', '1'};

// Passes every call on to the system's platform and notes which drives were asked for their
// type (the start of every probe) and which files were opened.
class ProbeRecorder : public Platform {
  public:
    std::vector<char> probed;
    std::vector<std::string> opened;

    std::uint32_t present_drives() override { return system_.present_drives(); }
    bool is_removable(const char* root) override {
        // Noted before the answer is known, so drives that turn out to be fixed or absent are
        // listed as well.
        probed.push_back(root[0]);
        return system_.is_removable(root);
    }
    bool volume_label(const char* root, char (&label)[256]) override {
        return system_.volume_label(root, label);
    }
    FileHandle open_read(const char* path) override {
        // Failed opens are listed too, since the path is noted before the system is asked.
        opened.emplace_back(path);
        return system_.open_read(path);
    }
    FileHandle create_write(const char* path) override { return system_.create_write(path); }
    bool seek(FileHandle file, std::uint32_t offset) override { return system_.seek(file, offset); }
    bool read(FileHandle file, void* buffer, std::uint32_t length, std::uint32_t* count) override {
        return system_.read(file, buffer, length, count);
    }
    bool write(FileHandle file, const void* data, std::uint32_t length,
               std::uint32_t* count) override {
        return system_.write(file, data, length, count);
    }
    void close(FileHandle file) override { system_.close(file); }

  private:
    Platform& system_ = system_platform();
};

// Puts the recorder between the device link and the real platform, so a test can check both what a
// search found and which drives it touched on the way.
class Win32Discovery : public WineDrivesTest {
  protected:
    void SetUp() override {
        WineDrivesTest::SetUp();
        // The base set-up may skip or fail, and a return from it does not end this method, so the
        // recorder is installed only when the drives are ready.
        if (!IsSkipped() && !HasFatalFailure()) {
            set_platform(&recorder_);
        }
    }

    // The probed letters up to and including `last`.
    std::vector<char> probed_through(char last) const {
        // If `last` was not probed, the whole list comes back, so a comparison with the expected
        // letters still fails visibly.
        std::vector<char> letters;
        for (char letter : recorder_.probed) {
            letters.push_back(letter);
            if (letter == last) {
                break;
            }
        }
        return letters;
    }

    ProbeRecorder recorder_;
};

TEST_F(Win32Discovery, ScanProbesFromDAndStopsAtTheFirstDriveThatPasses) {
    put_device_files('E', kFirmwareId);

    ASSERT_EQ(find_device(0), 1);

    EXPECT_EQ(device_link.drive_letter, 'E');
    EXPECT_EQ(recorder_.probed, (std::vector<char>{'D', 'E'}))
        << "D is removable without device files and fails its probe";
    // The label and the identifier are checked as well as the letter, because a successful probe
    // must fill in all three.
    EXPECT_EQ(std::string(device_link.volume_label), drive('E').label);
    EXPECT_EQ(std::memcmp(device_link.firmware_id, kFirmwareId.data(), kFirmwareId.size()), 0);
}

TEST_F(Win32Discovery, ScanSkipsAFixedDriveThatHoldsDeviceFiles) {
    // Both drives hold the same files, so only the drive type can make the scan pass over F and
    // settle on G.
    put_device_files('F', kFirmwareId);
    put_device_files('G', kFirmwareId);

    ASSERT_EQ(find_device(0), 1);

    EXPECT_EQ(device_link.drive_letter, 'G');
    EXPECT_EQ(recorder_.probed, (std::vector<char>{'D', 'E', 'F', 'G'}));
    // F does appear among the probed letters, since asking for its type is how it is ruled out;
    // the rule is that the probe ends there, before any file is opened.
    for (const std::string& path : recorder_.opened) {
        EXPECT_NE(path[0], 'F') << "the fixed drive's files were opened: " << path;
    }
    EXPECT_EQ(std::string(device_link.volume_label), drive('G').label);
}

TEST_F(Win32Discovery, ScanNeverProbesTheDrivesBelowD) {
    // These letters hold complete device files, so a scan that started too low would find one of
    // them and return 1.
    for (char letter : {'B', 'C'}) {
        put_device_files(letter, kFirmwareId);
    }

    EXPECT_EQ(find_device(0), 0);

    // Without this check an empty list would make the call to front() undefined and let the loop
    // below pass without testing anything.
    ASSERT_FALSE(recorder_.probed.empty());
    EXPECT_EQ(recorder_.probed.front(), 'D');
    for (char letter : recorder_.probed) {
        EXPECT_GE(letter, 'D');
    }
    for (const std::string& path : recorder_.opened) {
        EXPECT_GE(path[0], 'D') << path;
    }
}

TEST_F(Win32Discovery, AFailedScanForgetsItsLastLetterSoTheNextSearchScansAgain) {
    ASSERT_EQ(find_device(0), 0);
    EXPECT_EQ(device_link.drive_letter, 0);

    // The device files appear only after the first scan has failed, like a dumper plugged in late.
    put_device_files('G', kFirmwareId);
    // Leaves only the second search in the list.
    recorder_.probed.clear();
    // The jobs pass the remembered letter.
    ASSERT_EQ(find_device(static_cast<std::uint8_t>(device_link.drive_letter)), 1);
    EXPECT_EQ(device_link.drive_letter, 'G');
    EXPECT_EQ(probed_through('G'), (std::vector<char>{'D', 'E', 'F', 'G'}));
}

TEST_F(Win32Discovery, AGivenLetterIsTheOnlyDriveProbed) {
    put_device_files('G', kFirmwareId);

    // G would pass a scan, so a result of 0 shows that a given letter does not fall back to
    // scanning when its drive fails.
    EXPECT_EQ(find_device('E'), 0);

    EXPECT_EQ(recorder_.probed, std::vector<char>{'E'});
}

TEST_F(Win32Discovery, AProbeOfAFixedDriveKeepsTheEarlierLabelAndFirmwareId) {
    put_device_files('E', kFirmwareId);
    // A different identifier on F makes an overwrite visible: had the probe read F's files, the
    // last comparison would no longer find E's bytes.
    put_device_files('F', {'O', 'T', 'H', 'E', 'R'});
    // Fills in the label and identifier that the failed probe below must leave untouched.
    ASSERT_EQ(find_device('E'), 1);

    EXPECT_EQ(find_device('F'), 0);

    EXPECT_EQ(std::string(device_link.volume_label), drive('E').label);
    EXPECT_EQ(std::memcmp(device_link.firmware_id, kFirmwareId.data(), kFirmwareId.size()), 0);
}

}  // namespace
}  // namespace kestrel::wine
