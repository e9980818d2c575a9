// kestrel-cli.exe under Wine against kestrel-sim: the simulated dumper mounted on the build
// machine and shown as a removable drive, through the Win32 platform. CliRun by
// with_sim_on_drive.sh, which puts the mount on the drive for this program's run alone and
// names it in the environment:
//   KESTREL_CLI_SIM_DRIVE  the drive letter
//   KESTREL_CLI_SIM_ROM    the SMS ROM image that simulator holds (a Windows path)
// Skipped where scripts/test-windows.sh could not mount the simulator.

#include <windows.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestrel::cli::test {
namespace {

using json = nlohmann::json;

struct CliRun {
    DWORD status = 0;
    std::string out;
};

// The program's path as Windows sees the build machine's file system: on drive Z:.
std::string program_path() {
    std::string path = "Z:" + std::string(KESTREL_CLI_PROGRAM);
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

// Runs kestrel-cli.exe with `arguments` (already quoted where needed) and keeps its standard
// output; its standard error goes to the test's own.
CliRun run_cli(const std::string& arguments) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    CliRun run;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0))
        return run;
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    std::string command = "\"" + program_path() + "\" " + arguments;
    const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(write_end);
    if (!started) {
        CloseHandle(read_end);
        run.status = 0xFFFFFFFF;
        return run;
    }
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
        run.out.append(buffer, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(read_end);
    return run;
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CliExeOnSimDrive : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* drive = std::getenv("KESTREL_CLI_SIM_DRIVE");
        const char* rom = std::getenv("KESTREL_CLI_SIM_ROM");
        if (drive == nullptr || rom == nullptr)
            GTEST_SKIP() << "kestrel-sim is not on a drive: run through scripts/test-windows.sh "
                            "on a machine with /dev/fuse";
        drive_ = drive;
        rom_ = file_bytes(rom);
        ASSERT_EQ(rom_.size(), 256u * 1024) << "the simulator's image " << rom;
    }

    std::string drive_;
    std::vector<std::uint8_t> rom_;
};

TEST_F(CliExeOnSimDrive, DevicesFindsTheSimulatorOnItsDrive) {
    const CliRun run = run_cli("devices --json");
    ASSERT_EQ(run.status, 0u) << run.out;
    const json drives = json::parse(run.out)["drives"];
    ASSERT_EQ(drives.size(), 1u) << run.out;
    EXPECT_EQ(drives[0]["drive"], drive_);
    EXPECT_EQ(drives[0]["firmware_id"], "KSIM FW 1.00");
    EXPECT_TRUE(drives[0]["mount_point"].is_null());  // a drive letter is its only name
}

TEST_F(CliExeOnSimDrive, InfoAndDumpThroughTheGivenDrive) {
    const CliRun info = run_cli("info --console sms --drive " + drive_ + " --json");
    ASSERT_EQ(info.status, 0u) << info.out;
    EXPECT_EQ(json::parse(info.out)["device"]["firmware_id"], "KSIM FW 1.00");

    char folder[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    const std::string image = std::string(folder) + "kestrel-cli-exe-test.sms";
    std::remove(image.c_str());
    const CliRun dump = run_cli("dump --console sms --size 256K --drive " + drive_ + ": -o \"" +
                                image + "\" --json");
    ASSERT_EQ(dump.status, 0u) << dump.out;
    EXPECT_EQ(file_bytes(image), rom_);
    char crc[11];
    std::snprintf(crc, sizeof crc, "0x%08lx",
                  crc32(0, rom_.data(), static_cast<uInt>(rom_.size())));
    EXPECT_EQ(json::parse(dump.out)["image"]["crc32"], crc);
    std::remove(image.c_str());
}

TEST_F(CliExeOnSimDrive, ExitStatusesForBadUsageAndAnEmptyDrive) {
    EXPECT_EQ(run_cli("info --console sms --drive C").status, 2u);
    // D: is one of the test script's empty removable drives.
    const CliRun none = run_cli("info --console sms --drive D --json");
    EXPECT_EQ(none.status, 3u);
    EXPECT_EQ(json::parse(none.out)["error"], "no dumper found on drive D:");
}

}  // namespace
}  // namespace kestrel::cli::test
