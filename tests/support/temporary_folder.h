#pragma once
// Test fixture: a fresh folder under the system's temporary folder for one test's files,
// removed with all it holds when the object goes away.

#include <filesystem>

namespace kestrel::test {

class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace kestrel::test
