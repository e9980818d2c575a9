#pragma once
// Zip and 7z archives written by libarchive's own writer, for the tests that read archives:
// fixtures made by the test, byte for byte as the writer makes them, then bent where a test
// needs a damaged one.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"

namespace kestrel::test {

struct ArchivedFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// Writes `files` into a new archive at `path`: `format` is "zip" or "7zip", `options` the
// writer's ("zip:compression=deflate,zip:zip64", "7zip:compression=lzma2"); with a
// `passphrase`, the writer's encryption option too. Fails the test when the writer does.
void write_archive(const std::filesystem::path& path, const std::string& format,
                   const std::string& options, const std::vector<ArchivedFile>& files,
                   const std::string& passphrase = {});

}  // namespace kestrel::test
