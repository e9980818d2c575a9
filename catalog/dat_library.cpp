#include "catalog/dat_library.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>
#include <tuple>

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

// How an entry's hashes compare with the image's: the strongest that differs, else the
// strongest the entry holds.
struct HashAgreement {
    std::optional<DatHash> differs;
    DatHash decided_by = DatHash::Crc32;
};

bool same_hex(const std::string& listed, const std::string& computed) {
    return listed.size() == computed.size() &&
           std::equal(listed.begin(), listed.end(), computed.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

HashAgreement agreement_of(const DatEntry& entry, const ImageHashes& hashes) {
    const struct {
        DatHash hash;
        const std::string& listed;
        const std::string& computed;
    } strongest_first[] = {
        {DatHash::Sha256, entry.sha256, hashes.sha256},
        {DatHash::Sha1, entry.sha1, hashes.sha1},
        {DatHash::Md5, entry.md5, hashes.md5},
    };
    HashAgreement agreement;
    for (const auto& held : strongest_first) {
        if (held.listed.empty())
            continue;
        if (!same_hex(held.listed, held.computed)) {
            agreement.differs = held.hash;
            return agreement;
        }
        agreement.decided_by = std::max(agreement.decided_by, held.hash);
    }
    return agreement;
}

}  // namespace

bool entry_lists_image(const DatEntry& entry, std::uint64_t size, const ImageHashes& hashes) {
    return entry.size == size && entry.crc == hashes.crc32 && !agreement_of(entry, hashes).differs;
}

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
    index_crcs();
    serials_.build(dats_);
}

void DatLibrary::index_crcs() {
    std::size_t verifying = 0;
    for (const DatFile& dat : dats_)
        verifying += static_cast<std::size_t>(std::count_if(
            dat.entries.begin(), dat.entries.end(), [](const DatEntry& e) { return e.verifies; }));
    by_crc_.reserve(verifying);
    for (std::size_t dat = 0; dat < dats_.size(); ++dat) {
        const std::vector<DatEntry>& entries = dats_[dat].entries;
        for (std::size_t entry = 0; entry < entries.size(); ++entry) {
            if (entries[entry].verifies)
                by_crc_.push_back(CrcPlace{entries[entry].crc, static_cast<std::uint32_t>(dat),
                                           static_cast<std::uint32_t>(entry)});
        }
    }
    // The entries of one CRC-32 in load order.
    std::sort(by_crc_.begin(), by_crc_.end(), [](const CrcPlace& a, const CrcPlace& b) {
        return std::tie(a.crc, a.dat, a.entry) < std::tie(b.crc, b.dat, b.entry);
    });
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
}

DatLookup DatLibrary::lookup(Console console, std::uint64_t size, const ImageHashes& hashes) const {
    const auto crc_order = [](const CrcPlace& a, const CrcPlace& b) { return a.crc < b.crc; };
    const auto [begin, end] =
        std::equal_range(by_crc_.begin(), by_crc_.end(), CrcPlace{hashes.crc32, 0, 0}, crc_order);
    // In the order loaded: the first DAT that knows the image answers.
    DatLookup found;
    std::optional<DatHash> strongest_conflict;
    for (auto place = begin; place != end; ++place) {
        if (!serves(dats_[place->dat].consoles, console) ||
            dats_[place->dat].entries[place->entry].size != size)
            continue;
        const DatFile& dat = dats_[place->dat];
        const DatEntry& entry = dat.entries[place->entry];
        const HashAgreement agreement = agreement_of(entry, hashes);
        if (agreement.differs) {
            found.conflicts.push_back(DatConflict{&dat, &entry, *agreement.differs});
            strongest_conflict =
                std::max(strongest_conflict.value_or(DatHash::Crc32), *agreement.differs);
        } else if (!found.match) {
            found.match = DatMatch{&dat, &entry, agreement.decided_by};
        }
    }
    // A stronger hash that says otherwise outweighs a weaker one that agrees.
    if (found.match && strongest_conflict && *strongest_conflict > found.match->decided_by)
        found.match.reset();
    if (found.match)
        found.conflicts.clear();
    return found;
}

}  // namespace kestrel
