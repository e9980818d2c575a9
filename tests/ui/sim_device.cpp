#include "tests/ui/sim_device.h"

#include <cstring>

namespace kestrel::uitest {

std::vector<std::uint8_t> patterned_rom(std::size_t size) {
    std::vector<std::uint8_t> rom(size);
    for (std::size_t i = 0; i < size; ++i) {
        rom[i] = static_cast<std::uint8_t>(((i * 2654435761u) >> 24) ^ ((i >> 14) * 0x3B));
    }
    return rom;
}

void GatedPlatform::close_gate() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
}

void GatedPlatform::open_gate() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = false;
    }
    opened_.notify_all();
}

FileHandle GatedPlatform::open_read(const char* path) {
    const FileHandle file = ForwardingPlatform::open_read(path);
    const std::size_t length = std::strlen(path);
    constexpr char kRomFile[] = "DUMP.ROM";
    constexpr std::size_t kRomFileLength = sizeof(kRomFile) - 1;
    if (file != kInvalidFile && length >= kRomFileLength &&
        std::strcmp(path + length - kRomFileLength, kRomFile) == 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        rom_files_.insert(file);
    }
    return file;
}

bool GatedPlatform::read(FileHandle file, void* buffer, std::uint32_t length,
                         std::uint32_t* count) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (closed_ && rom_files_.count(file) != 0) {
            ++held_reads_;
            opened_.wait(lock, [this] { return !closed_; });
        }
    }
    return ForwardingPlatform::read(file, buffer, length, count);
}

void GatedPlatform::close(FileHandle file) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rom_files_.erase(file);
    }
    ForwardingPlatform::close(file);
}

SimDevice::SimDevice(sim::Console console, std::vector<std::uint8_t> rom)
    : dumper(console, std::move(rom), "KESTREL",
             {'K', 'S', 'T', '-', 'F', 'W', ' ', '1', '.', '0', '4', 0, 0, 0, 0, 0}) {
    platform.attach('E', &dumper);
    set_platform(&gate);
}

SimDevice::~SimDevice() {
    set_platform(nullptr);
}

}  // namespace kestrel::uitest
