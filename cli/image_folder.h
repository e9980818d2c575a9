#pragma once
// `dump -o DIR/`: the image named in a folder after what the dump learned of the cartridge.
// The name is known only once the DAT lookup ran after the read, so the dump writes to a
// temporary name in the folder and the image then takes its name without replacing a file
// already there (unless forced).

#include <optional>
#include <string>

#include "device/console.h"
#include "operations/identify/identify.h"
#include "operations/library/image_library.h"
#include "operations/verification_events.h"

namespace kestrel::cli {

// Whether -o `path` names a folder: it ends in a separator or is an existing folder.
bool names_folder(const std::string& path);

// The title an image is named after: the DAT's rom name without its extension, else the
// catalogue's title, else the MD header's (overseas, else domestic); empty when none. The
// game a serial named is no name for an image no DAT entry of it verified: a demo or patched
// cartridge can carry a real game's serial.
std::string image_title(Console console, const std::optional<DatVerified>& verified,
                        const std::optional<Identification>& found);

}  // namespace kestrel::cli
