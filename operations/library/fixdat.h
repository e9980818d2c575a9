#pragma once
// A fixdat: the games of a DAT that the collection misses, as a Logiqx XML DAT (the format
// of the Logiqx datafile DTD, which clrmamepro, RomVault and igir read), so that a ROM
// manager can look for them. Each missing game keeps its ROMs' names, sizes and hashes as
// the DAT lists them; the header says whose fixdat it is.

#include <string>

#include "catalog/dat_file.h"
#include "device/file_error.h"
#include "operations/library/game_collection.h"

namespace kestrel {

// The fixdat's XML text. Texts are escaped for XML, and bytes that are no part of valid
// UTF-8 (a text DAT may hold any) become U+FFFD, so that the file is always well-formed;
// `date` goes into the header as it is ("2026-12-18").
std::string fixdat_text(const DatFile& dat, const DatCollection& counted, const std::string& date);

// Writes the fixdat to `path` (UTF-8) all or nothing, dated today. False when it could not
// be written, and `cause` says why.
bool write_fixdat(const std::string& path, const DatFile& dat, const DatCollection& counted,
                  FileError& cause);

}  // namespace kestrel
