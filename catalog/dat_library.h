#pragma once
// The DATs a user keeps: every *.dat and *.xml file in a folder (the name's case ignored,
// sub-folders not searched) plus files named one by one, and the lookup of a dump in them.
//
// Each file that cannot be read stays out and is listed among the errors, with the
// reason; a missing folder is no error (the user has none yet). A file named twice, in
// the folder and by name or by two names, loads once. The folder's files load
// in the order of their names, then the named files in the order given; when several
// DATs know an image, lookup() answers with the first.
//
// An entry verifies an image when the size and every hash the entry has agree, as ROM
// managers match: the strongest hash it holds decides (SHA-256, SHA-1, MD5, then CRC-32).
// An entry whose size and CRC-32 agree but whose stronger hash differs is a conflict: the
// image is not that game's known-good dump, whatever the CRC-32 says.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "catalog/dat_file.h"
#include "catalog/dat_serials.h"
#include "device/console.h"
#include "device/image_hashes.h"

namespace kestrel {

// The hashes a DAT entry may hold, weakest first.
enum class DatHash { Crc32, Md5, Sha1, Sha256 };

// A dump that a DAT knows, and the strongest hash that decided it.
struct DatMatch {
    const DatFile* dat;
    const DatEntry* entry;
    DatHash decided_by;
};

// An entry with the image's size and CRC-32 whose stronger hash `differs`.
struct DatConflict {
    const DatFile* dat;
    const DatEntry* entry;
    DatHash differs;
};

// What the DATs say of an image: the entry that verifies it, or the entries it only
// seems to be.
struct DatLookup {
    std::optional<DatMatch> match;
    // Only when nothing matches, or when a conflict's hash is stronger than the one that
    // decided the match (which then stands no more); in the order the DATs were loaded.
    std::vector<DatConflict> conflicts;
};

// Whether `entry` lists the image: its size and CRC-32 agree, and so does every other hash
// the entry holds. (Whether the entry may verify a dump is another matter: `verifies`.)
bool entry_lists_image(const DatEntry& entry, std::uint64_t size, const ImageHashes& hashes);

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

    // The first entry of a DAT serving `console` that verifies (not "baddump" or "nodump")
    // and agrees with the image's size and every hash it holds; or the entries of the
    // image's size and CRC-32 whose stronger hash differs.
    DatLookup lookup(Console console, std::uint64_t size, const ImageHashes& hashes) const;

  private:
    // A verifying entry under its CRC-32; a DAT file is at most 64 MiB, so its entries'
    // places fit 32 bits.
    struct CrcPlace {
        std::uint32_t crc;
        std::uint32_t dat;
        std::uint32_t entry;
    };

    void add(const std::filesystem::path& path, std::vector<std::filesystem::path>& loaded);
    void index_crcs();

    std::vector<DatFile> dats_;
    std::vector<DatError> errors_;
    std::vector<CrcPlace> by_crc_;  // sorted by CRC-32, then in load order
    DatSerialIndex serials_;
};

}  // namespace kestrel
