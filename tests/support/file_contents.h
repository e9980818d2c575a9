#pragma once
// Test fixture: what a program under test wrote, read back whole; files written whole for it
// to read; a folder's names, for checking that nothing more was left there.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrel::test {

// The file's bytes; empty when it cannot be read.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The names of what `folder` holds, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

}  // namespace kestrel::test
