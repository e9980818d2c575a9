#pragma once
// The DATs a user keeps: every *.dat and *.xml file in a folder (the name's case ignored,
// sub-folders not searched) plus files named one by one, and the lookup of a dump in them.
//
// Each file that cannot be read stays out and is listed among the errors, with the
// reason; a missing folder is no error (the user has none yet). A file named twice, in
// the folder and by name or by two names, loads once. The folder's files load
// in the order of their names, then the named files in the order given; when several
// DATs know an image, find() answers with the first.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <vector>

#include "catalog/dat_file.h"
#include "catalog/dat_serials.h"
#include "device/console.h"

namespace kestrel {

// A dump that a DAT knows.
struct DatMatch {
    const DatFile* dat;
    const DatEntry* entry;
};

class DatLibrary {
  public:
    // Replaces what was loaded before.
    void load(const std::filesystem::path& folder,
              const std::vector<std::filesystem::path>& extra_files = {});

    // The loaded DATs, for the front ends to list (path, name, version, consoles and
    // entries.size()), and the files left out.
    const std::vector<DatFile>& dats() const { return dats_; }
    const std::vector<DatError>& errors() const { return errors_; }
    // The loaded entries by serial (dat_serials.h looks cartridges up in it).
    const DatSerialIndex& serials() const { return serials_; }

    // The first entry of a DAT serving `console` with this size and CRC-32 that verifies
    // (not "baddump" or "nodump"), or nothing.
    std::optional<DatMatch> find(Console console, std::uint64_t size, std::uint32_t crc) const;

  private:
    struct Place {
        std::size_t dat;
        std::size_t entry;
    };

    void add(const std::filesystem::path& path, std::vector<std::filesystem::path>& loaded);

    std::vector<DatFile> dats_;
    std::vector<DatError> errors_;
    std::unordered_multimap<std::uint32_t, Place> by_crc_;
    DatSerialIndex serials_;
};

}  // namespace kestrel
