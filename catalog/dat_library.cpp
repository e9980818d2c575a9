#include "catalog/dat_library.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace kestrel {
namespace {

bool is_dat_name(const std::filesystem::path& path) {
    std::string extension = path.extension().u8string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".dat" || extension == ".xml";
}

// The DAT files directly in `folder`, by name; a folder that cannot be listed is an error.
// Folders, FIFOs, devices and the like are no DAT files, whatever their names.
std::vector<std::filesystem::path> dat_files_in(const std::filesystem::path& folder,
                                                std::vector<DatError>& errors) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    if (folder.empty() || !std::filesystem::exists(folder, error)) {
        return files;
    }
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::error_code type_error;
        if (entries->is_regular_file(type_error) && is_dat_name(entries->path())) {
            files.push_back(entries->path());
        }
    }
    if (error) {
        errors.push_back(
            DatError{folder.u8string(), 0, "cannot list the folder: " + error.message()});
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

void DatLibrary::load(const std::filesystem::path& folder,
                      const std::vector<std::filesystem::path>& extra_files) {
    dats_.clear();
    errors_.clear();
    by_crc_.clear();
    std::vector<std::filesystem::path> loaded;
    for (const std::filesystem::path& path : dat_files_in(folder, errors_)) {
        add(path, loaded);
    }
    for (const std::filesystem::path& path : extra_files) {
        add(path, loaded);
    }
    serials_.build(dats_);
}

void DatLibrary::add(const std::filesystem::path& path,
                     std::vector<std::filesystem::path>& loaded) {
    // A file named twice (also by another path, or through a link) loads once.
    std::error_code error;
    std::filesystem::path same = std::filesystem::weakly_canonical(path, error);
    if (error) {
        same = path.lexically_normal();
    }
    if (std::find(loaded.begin(), loaded.end(), same) != loaded.end()) {
        return;
    }
    loaded.push_back(same);
    DatParseResult result = read_dat_file(path);
    if (auto* error = std::get_if<DatError>(&result)) {
        errors_.push_back(std::move(*error));
        return;
    }
    dats_.push_back(std::move(std::get<DatFile>(result)));
    const std::size_t dat = dats_.size() - 1;
    const std::vector<DatEntry>& entries = dats_.back().entries;
    for (std::size_t entry = 0; entry < entries.size(); ++entry) {
        if (entries[entry].verifies) {
            by_crc_.emplace(entries[entry].crc, Place{dat, entry});
        }
    }
}

std::optional<DatMatch> DatLibrary::find(Console console, std::uint64_t size,
                                         std::uint32_t crc) const {
    std::optional<Place> first;
    const auto [begin, end] = by_crc_.equal_range(crc);
    for (auto it = begin; it != end; ++it) {
        const Place& place = it->second;
        const bool earlier = !first || place.dat < first->dat ||
                             (place.dat == first->dat && place.entry < first->entry);
        if (earlier && serves(dats_[place.dat].consoles, console) &&
            dats_[place.dat].entries[place.entry].size == size) {
            first = place;
        }
    }
    if (!first) {
        return std::nullopt;
    }
    return DatMatch{&dats_[first->dat], &dats_[first->dat].entries[first->entry]};
}

}  // namespace kestrel
