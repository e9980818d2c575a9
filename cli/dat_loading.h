#pragma once
// The DATs a dump is verified with and info names the cartridge by: the user's data
// folder's and those named with --dat.

#include <optional>
#include <string>
#include <vector>

#include "catalog/dat_library.h"
#include "cli/command_io.h"

namespace kestrel::cli {

struct LoadedDats {
    std::string folder;  // the data folder's DAT folder, UTF-8; empty when the system has none
    DatLibrary library;
};

// Loads every DAT of the data folder, then `files` (UTF-8 paths) in the order given.
LoadedDats load_dats(const std::vector<std::string>& files);

// Why a run given `files` with --dat fails: "N of the DATs given with --dat were not read:
// <first>, ..." when `library` could not read some of them; none when it read them all.
std::optional<std::string> unread_named_dats(const std::vector<std::string>& files,
                                             const DatLibrary& library);

// load_dats, then each file that could not be read told on `err` as the window lists it.
LoadedDats load_dats_telling(const std::vector<std::string>& files, const CommandIo& io);

}  // namespace kestrel::cli
