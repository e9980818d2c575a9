#pragma once
// Checking a collection of image files on every core, each file read once: its hashes run
// in two halves of about equal cost (MD5; CRC-32, SHA-1 and SHA-256) that two threads may
// take at once, so that a few large files keep every core busy as many small ones do. The
// results come in the files' order, whatever the order they were done in.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include "catalog/dat_library.h"
#include "operations/library/image_files.h"
#include "operations/library/verify_image.h"

namespace kestrel {

// What a file's check comes to, strongest first.
enum class VerifyOutcome {
    DatVerified,  // a DAT lists it
    Vouched,      // the catalogue's image CRC-32 or the header's checksum vouches for it
    Nothing,      // nothing vouches for it
    Conflict,     // a DAT entry's CRC-32 agrees but a stronger hash does not
    Unreadable,   // it could not be checked
};

// The outcome of `result`: a conflict outweighs whatever else vouches, as for a dump.
VerifyOutcome outcome_of(const VerifyResult& result);

// The files done so far, and their bytes as the file system gave their sizes.
struct CollectionProgress {
    std::size_t files_done;
    std::size_t files;
    std::uint64_t bytes_done;
    std::uint64_t bytes;
};

// One file checked; `index` is its place in the collection.
struct CollectionFileChecked {
    std::size_t index;
    const ImageFile& file;
    const VerifyResult& result;
    VerifyOutcome outcome;
};

using CollectionEvent = std::variant<CollectionProgress, CollectionFileChecked>;
using CollectionSink = std::function<void(const CollectionEvent&)>;

// How many files came to each outcome.
struct CollectionSummary {
    std::size_t files = 0;
    std::size_t dat_verified = 0;
    std::size_t vouched = 0;
    std::size_t nothing = 0;
    std::size_t conflicts = 0;
    std::size_t unreadable = 0;

    // A DAT, the catalogue or the header's checksum vouches for every file, and there is one.
    bool all_vouched() const;
};

// Checks `files` against `dats` when given, on `threads` threads (0: one per core).
// Reports to `sink`, on the caller's thread alone: each file's result in the order of
// `files`, and the progress after the results it brought (and once before any). Holds a
// file's bytes only while it is checked: the memory of at most one image more than the
// threads.
CollectionSummary verify_collection(const std::vector<ImageFile>& files, const DatLibrary* dats,
                                    const CollectionSink& sink, unsigned threads = 0);

}  // namespace kestrel
