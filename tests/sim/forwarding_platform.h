#pragma once
// A platform that passes every call on to another, for tests that watch or hold some calls
// on their way to the simulated machine: they override only those.

#include <cstdint>
#include <string>

#include "device/platform.h"

namespace kestrel::sim::testing {

class ForwardingPlatform : public Platform {
  public:
    explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}

    std::uint32_t present_drives() override { return inner_.present_drives(); }
    bool is_removable(const char* root) override { return inner_.is_removable(root); }
    bool volume_label(const char* root, char (&label)[256]) override {
        return inner_.volume_label(root, label);
    }
    FileHandle open_read(const char* path) override { return inner_.open_read(path); }
    FileHandle create_write(const char* path) override { return inner_.create_write(path); }
    bool seek(FileHandle file, std::uint32_t offset) override { return inner_.seek(file, offset); }
    bool read(FileHandle file, void* buffer, std::uint32_t length, std::uint32_t* count) override {
        return inner_.read(file, buffer, length, count);
    }
    bool write(FileHandle file, const void* data, std::uint32_t length,
               std::uint32_t* count) override {
        return inner_.write(file, data, length, count);
    }
    void close(FileHandle file) override { inner_.close(file); }
    std::string mount_point(const char* root) override { return inner_.mount_point(root); }
    std::string volume_identity(const char* root) override { return inner_.volume_identity(root); }

  private:
    Platform& inner_;
};

}  // namespace kestrel::sim::testing
