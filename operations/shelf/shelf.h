#pragma once
// Shelf mode: cartridges dumped one after another into a library folder. Each cartridge is
// identified, dumped at the size identify found (or one the user confirms), checked as any
// dump is, and kept in the library under its title unless an image with its bytes is there
// already. The front ends say what happened and wait for the next cartridge (dumper_watch.h).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "catalog/dat_library.h"
#include "device/console.h"
#include "operations/dump/dump.h"
#include "operations/identify/identify.h"
#include "operations/library/image_library.h"
#include "operations/saves/save_memory_events.h"
#include "operations/saves/save_memory_result.h"
#include "operations/verification_events.h"

namespace kestrel {

struct ShelfRequest {
    Console console = Console::MD;
    std::string library;               // the folder the images go into (made when missing)
    const DatLibrary* dats = nullptr;  // to identify and verify with; may be null
    HashCache* hash_cache = nullptr;   // the images already there are looked up in; may be null
    SecondRead second_read = SecondRead::WhenUnverified;
    CancelCheck canceled;  // may be empty
    // Asked when nothing states the cartridge's size: the size the user confirms, or none to
    // leave the cartridge undumped.
    std::function<std::optional<std::uint32_t>(const Identification&)> confirm_size;
    // The title the image is named after (the DAT's name, else the header's title), from
    // what identify and the DAT check learned; empty names it "cartridge".
    std::function<std::string(const Identification&, const std::optional<DatVerified>&)> title;
    // TorrentZip: each image in an archive of its own, named after the DAT's game (else as
    // the image would be), holding one entry named as the DAT's rom (else the image's name
    // with the console's extension).
    ImageForm form = ImageForm::Plain;
};

enum class ShelfOutcome {
    Stored,        // a new image in the library
    AlreadyThere,  // the library holds an image with these bytes; nothing was stored
    NoDumper,
    DumperInUse,     // another program held the dumper for the whole wait
    SizeNotGiven,    // nothing states the size and the user confirmed none
    DumpFailed,      // the dump did not save an image: DumpResult says why
    NotStored,       // the image could not be named in the library: removed
    LibraryMissing,  // the library folder could not be made
    Canceled,
};

// Whether the library has the cartridge's image: stored now or there already.
inline bool image_kept(ShelfOutcome outcome) {
    return outcome == ShelfOutcome::Stored || outcome == ShelfOutcome::AlreadyThere;
}

struct ShelfResult {
    ShelfOutcome outcome = ShelfOutcome::NoDumper;
    Identification found;
    std::uint32_t size = 0;
    DumpResult dump;                      // of the dump, when one began
    std::optional<DatVerified> verified;  // a DAT lists the image
    std::optional<DumpWitness> witness;   // what vouched for it
    std::string path;         // the image (or its archive) stored, or the one already there
    FileError library_error;  // why the library could not be made
};

// One cartridge of a shelf: reports the events of identify and of the dump as they come. The
// dump's record for the history has the image's place as its path (or the one already there);
// the front end appends it.
ShelfResult shelve_cartridge(const ShelfRequest& request, const EventSink& events);

// The save memory of a cartridge just shelved, read into the save vault (no save file):
// none when the shelf gave no image, since the vault names the game after its dump. Called
// once the dump is in the `history` the vault reads, so the version names that game and ROM.
// An MD cartridge whose header declares no save memory has none read (NoSaveMemory).
std::optional<SaveMemoryResult> shelve_save(const ShelfResult& shelved, Console console,
                                            const std::filesystem::path& vault,
                                            const std::filesystem::path& history,
                                            const CancelCheck& canceled,
                                            const SaveMemoryEventSink& events);

// What a shelf session did, for its summary.
struct ShelfTally {
    int dumped = 0;         // images stored
    int verified = 0;       // of those and those already there, vouched for (witness_verifies)
    int already_there = 0;  // images the library had
    int failed = 0;         // cartridges that gave no image

    void count(const ShelfResult& result);
};

}  // namespace kestrel
