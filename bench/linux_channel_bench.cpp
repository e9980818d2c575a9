// Figures of the Linux platform: a 5 MiB ROM read in 128 KiB pieces through read_rom from a
// folder posing as the dumper's drive (O_DIRECT reads on a real file system, the drive letter
// resolved from a mount table on every open), short status reads through the bounce buffer,
// and one scan of the running system's removable volumes.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/dumper_on_platform.h"
#include "bench/rom_piece_reads.h"
#include "device/device_link.h"
#include "device/platform.h"
#include "device/platform_linux.h"

namespace {

using kestrel::bench::kRomSize;

// Facts of a machine whose only hot-pluggable device is the dumper's.
class DumperIsRemovable : public kestrel::DeviceFacts {
  public:
    bool is_hotpluggable(const kestrel::MountEntry& mount) override {
        return mount.source == "/dev/sdb1";
    }
    std::string label(const kestrel::MountEntry&) override { return "KESTREL"; }
};

// A folder under /var/tmp holding the dumper's files, and a desktop-sized mount table in
// which it is the one removable volume (drive D:).
class FolderDrive {
  public:
    FolderDrive() {
        std::string pattern = "/var/tmp/kestrel-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            return;
        }
        folder_ = pattern;
        write(folder_ + "/DUMP.ROM", std::vector<char>(kRomSize, '\x5a'));
        write(folder_ + "/K-DRIVER.DMP", std::vector<char>(0x8000 + 2048, 'K'));
        std::string table;
        for (int i = 0; i < 40; ++i) {  // the pseudo and fixed file systems of a desktop
            table += std::to_string(20 + i) + " 1 0:" + std::to_string(20 + i) + " / /sys/fs/x" +
                     std::to_string(i) + " rw - cgroup cgroup rw\n";
        }
        table += "70 1 8:2 / / rw - ext4 /dev/sda2 rw\n";
        table += "71 1 8:17 / " + folder_ + " rw - vfat /dev/sdb1 rw\n";
        std::ofstream(folder_ + "/mountinfo") << table;
        platform_ = std::make_unique<kestrel::LinuxPlatform>(folder_ + "/mountinfo", facts_);
    }
    ~FolderDrive() {
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    kestrel::Platform* platform() { return platform_.get(); }

  private:
    static void write(const std::string& path, const std::vector<char>& bytes) {
        std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
    }

    std::string folder_;
    DumperIsRemovable facts_;
    std::unique_ptr<kestrel::LinuxPlatform> platform_;
};

void BM_LinuxReadRom5MiBIn128KiBPieces(benchmark::State& state) {
    FolderDrive drive;
    if (!drive.platform()) {
        state.SkipWithError("no folder under /var/tmp");
        return;
    }
    const kestrel::bench::DumperOnPlatform dumper(state, drive.platform(), 0);
    if (!dumper.found())
        return;
    const kestrel::bench::AlignedImage image = kestrel::bench::make_aligned_image();
    kestrel::bench::time_piece_reads(state, image.get());
}
BENCHMARK(BM_LinuxReadRom5MiBIn128KiBPieces)->Unit(benchmark::kMillisecond);

void BM_LinuxShortStatusRead(benchmark::State& state) {
    FolderDrive drive;
    if (!drive.platform()) {
        state.SkipWithError("no folder under /var/tmp");
        return;
    }
    const kestrel::bench::DumperOnPlatform dumper(state, drive.platform(), 0);
    if (!dumper.found())
        return;
    std::uint8_t id[16];
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrel::read_status(0x8000, id, sizeof id));
    }
}
BENCHMARK(BM_LinuxShortStatusRead)->Unit(benchmark::kMicrosecond);

void BM_LinuxScanOfTheRunningSystem(benchmark::State& state) {
    kestrel::Platform& system = kestrel::system_platform();
    for (auto _ : state) {
        benchmark::DoNotOptimize(system.present_drives());
    }
}
BENCHMARK(BM_LinuxScanOfTheRunningSystem)->Unit(benchmark::kMicrosecond);

}  // namespace
