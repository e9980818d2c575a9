/*
 * Stands in for real drives and files with maps held in memory. Opening a path yields a handle
 * that keeps the path and a position, and each read or write looks the content up again by that
 * path, so changes a test makes to files are seen through open handles. Calls are recorded before
 * a failure switch is consulted, which is why failed calls show up in the records too.
 */
#include "tests/device/fake_platform.h"

#include <algorithm>
#include <cstring>

namespace kestrel::test {

void FakePlatform::add_dumper(char letter, const std::string& label,
                              const std::vector<std::uint8_t>& status,
                              const std::vector<std::uint8_t>& rom) {
    drives[letter] = Drive{true, label};
    const std::string root = std::string(1, letter) + ":\\";
    files[root + "K-DRIVER.DMP"] = status;
    files[root + "DUMP.ROM"] = rom;
}

// Bit 0 stands for A, so letters must be upper case: drives D and G give 0x08 | 0x40 = 0x48.
std::uint32_t FakePlatform::present_drives() {
    std::uint32_t mask = 0;
    for (const auto& [letter, drive] : drives) {
        mask |= 1u << (letter - 'A');
    }
    return mask;
}

bool FakePlatform::is_removable(const char* root) {
    // Recorded before the lookup, so asking for an absent drive counts as a probe.
    probed.push_back(root[0]);
    const auto drive = drives.find(root[0]);
    return drive != drives.end() && drive->second.removable;
}

bool FakePlatform::volume_label(const char* root, char (&label)[256]) {
    labels_read.push_back(root[0]);
    const auto drive = drives.find(root[0]);
    if (drive == drives.end()) {
        return false;
    }
    std::memset(label, 0, sizeof label);
    // std::string::copy adds no terminator. The cleared buffer and the byte held back supply it,
    // even for a label that is cut off.
    drive->second.label.copy(label, sizeof label - 1);
    return true;
}

FileHandle FakePlatform::open_read(const char* path) {
    opened.push_back(path);
    if (files.count(path) == 0) {
        return kInvalidFile;
    }
    // Handle numbers only count up, so a closed handle is not mistaken for a newer one.
    handles_[next_handle_] = Handle{path, 0};
    return next_handle_++;
}

FileHandle FakePlatform::create_write(const char* path) {
    opened.push_back(path);
    if (fail_creates) {
        return kInvalidFile;
    }
    // Creates the entry if the path is new and empties it otherwise.
    files[path].clear();
    handles_[next_handle_] = Handle{path, 0};
    return next_handle_++;
}

bool FakePlatform::seek(FileHandle file, std::uint32_t offset) {
    handles_.at(file).position = offset;
    return true;
}

bool FakePlatform::read(FileHandle file, void* buffer, std::uint32_t length, std::uint32_t* count) {
    Handle& handle = handles_.at(file);
    reads.push_back(ReadCall{handle.path, handle.position, length, buffer});
    *count = 0;
    if (fail_reads) {
        return false;
    }
    const std::vector<std::uint8_t>& content = files.at(handle.path);
    // Reading 2048 bytes at 1024 of a 1030-byte file gives a count of 6. At or past the end the
    // call still succeeds, with a count of 0.
    if (handle.position < content.size()) {
        *count = static_cast<std::uint32_t>(
            std::min<std::size_t>(length, content.size() - handle.position));
        std::memcpy(buffer, content.data() + handle.position, *count);
        handle.position += *count;
    }
    return true;
}

bool FakePlatform::write(FileHandle file, const void* data, std::uint32_t length,
                         std::uint32_t* count) {
    writes.push_back(WriteCall{handles_.at(file).path, length});
    *count = 0;
    if (fail_writes) {
        return false;
    }
    std::vector<std::uint8_t>& content = files.at(handles_.at(file).path);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Appends whatever the handle's position is, which matches a file written from its start after
    // create_write emptied it.
    content.insert(content.end(), bytes, bytes + length);
    *count = length;
    return true;
}

void FakePlatform::close(FileHandle file) {
    handles_.erase(file);
}

std::vector<std::uint8_t> status_file_with_id(const std::string& firmware_id) {
    // Leaves 2048 bytes from the id's offset on, enough for one whole bounce read.
    std::vector<std::uint8_t> status(0x8000 + 0x800, 0);
    std::copy(firmware_id.begin(), firmware_id.end(), status.begin() + 0x8000);
    return status;
}

}  // namespace kestrel::test
