#pragma once
// The DATs a dump is verified with: the user's data folder's and those named with --dat.

#include <string>
#include <vector>

#include "catalog/dat_library.h"

namespace kestrel::cli {

struct LoadedDats {
    std::string folder;  // the data folder's DAT folder, UTF-8; empty when the system has none
    DatLibrary library;
};

// Loads every DAT of the data folder, then `files` (UTF-8 paths) in the order given.
LoadedDats load_dats(const std::vector<std::string>& files);

// Those of `files` that `library` could not read, in the order given, each once.
std::vector<std::string> unread_named_dats(const std::vector<std::string>& files,
                                           const DatLibrary& library);

}  // namespace kestrel::cli
