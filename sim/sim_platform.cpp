#include "sim/sim_platform.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kestrel::sim {

namespace {

char drive_of(char letter) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

// The letter of a drive root "E:" (a trailing backslash allowed), or 0.
char root_letter(const char* root) {
    if (root == nullptr || !std::isalpha(static_cast<unsigned char>(root[0])) || root[1] != ':') {
        return 0;
    }
    if (root[2] != '\0' && !(root[2] == '\\' && root[3] == '\0')) {
        return 0;
    }
    return drive_of(root[0]);
}

}  // namespace

void SimPlatform::attach(char letter, SimDumper* dumper) {
    std::lock_guard<std::mutex> lock(mutex_);
    drives_[drive_of(letter)] = Drive{dumper, true, dumper->label()};
}

void SimPlatform::detach(char letter) {
    std::lock_guard<std::mutex> lock(mutex_);
    drives_.erase(drive_of(letter));
}

void SimPlatform::add_other_drive(char letter, bool removable, std::string label) {
    std::lock_guard<std::mutex> lock(mutex_);
    drives_[drive_of(letter)] = Drive{nullptr, removable, std::move(label)};
}

void SimPlatform::clear_probed() {
    std::lock_guard<std::mutex> lock(mutex_);
    probed_.clear();
}

std::uint32_t SimPlatform::present_drives() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::uint32_t mask = 0;
    for (const auto& [letter, drive] : drives_) {
        if (letter >= 'A' && letter <= 'Z') {
            mask |= 1u << (letter - 'A');
        }
    }
    return mask;
}

bool SimPlatform::is_removable(const char* root) {
    std::lock_guard<std::mutex> lock(mutex_);
    const char letter = root_letter(root);
    if (letter == 0) {
        return false;
    }
    probed_.push_back(letter);
    const auto drive = drives_.find(letter);
    return drive != drives_.end() && drive->second.removable;
}

bool SimPlatform::volume_label(const char* root, char (&label)[256]) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto drive = drives_.find(root_letter(root));
    if (drive == drives_.end()) {
        return false;
    }
    const std::string& text = drive->second.label;
    const std::size_t length = std::min(text.size(), sizeof label - 1);
    std::memcpy(label, text.data(), length);
    label[length] = '\0';
    return true;
}

FileHandle SimPlatform::open_read(const char* path) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpenFile file;
    file.dumper = device_file(path, file.letter, file.name);
    if (file.dumper == nullptr) {
        return kInvalidFile;
    }
    const FileHandle handle = next_handle_++;
    files_[handle] = std::move(file);
    return handle;
}

FileHandle SimPlatform::create_write(const char* path) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpenFile file;
    file.dumper = device_file(path, file.letter, file.name);
    if (file.dumper == nullptr || file.name != SimDumper::kCommandFile) {
        return kInvalidFile;
    }
    file.writing = true;
    const FileHandle handle = next_handle_++;
    files_[handle] = std::move(file);
    return handle;
}

bool SimPlatform::seek(FileHandle file, std::uint32_t offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpenFile* open = live_file(file);
    if (open == nullptr) {
        return false;
    }
    open->position = offset;
    return true;
}

bool SimPlatform::read(FileHandle file, void* buffer, std::uint32_t length, std::uint32_t* count) {
    std::lock_guard<std::mutex> lock(mutex_);
    *count = 0;
    OpenFile* open = live_file(file);
    if (open == nullptr || open->writing) {
        return false;
    }
    const long delivered = open->dumper->read_file(open->name, open->position, buffer, length);
    if (delivered < 0) {
        return false;
    }
    *count = static_cast<std::uint32_t>(delivered);
    open->position += *count;
    return true;
}

bool SimPlatform::write(FileHandle file, const void* data, std::uint32_t length,
                        std::uint32_t* count) {
    std::lock_guard<std::mutex> lock(mutex_);
    *count = 0;
    OpenFile* open = live_file(file);
    if (open == nullptr || !open->writing) {
        return false;
    }
    // Each write is one message, carried out before the call returns.
    if (!open->dumper->write_commands(static_cast<const std::uint8_t*>(data), length)) {
        return false;
    }
    *count = length;
    open->position += length;
    return true;
}

void SimPlatform::close(FileHandle file) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(file);
}

SimDumper* SimPlatform::device_file(const char* path, char& letter, std::string& name) {
    if (path == nullptr || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
        path[2] != '\\') {
        return nullptr;
    }
    letter = drive_of(path[0]);
    name = path + 3;
    const auto drive = drives_.find(letter);
    if (drive == drives_.end() || drive->second.dumper == nullptr ||
        !SimDumper::is_device_file(name)) {
        return nullptr;
    }
    return drive->second.dumper;
}

SimPlatform::OpenFile* SimPlatform::live_file(FileHandle file) {
    const auto open = files_.find(file);
    if (open == files_.end()) {
        return nullptr;
    }
    // A file whose dumper was taken off its drive fails, as on an unplugged device.
    const auto drive = drives_.find(open->second.letter);
    if (drive == drives_.end() || drive->second.dumper != open->second.dumper) {
        return nullptr;
    }
    return &open->second;
}

}  // namespace kestrel::sim
