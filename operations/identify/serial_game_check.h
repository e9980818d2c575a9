#pragma once
// Whether a dump is the game Info named from the header's serial. A serial only says which
// game a cartridge claims to be: a demo or a patched cartridge can carry a real game's
// serial. The name stands only once a DAT entry of that game verifies the image.

#include <optional>
#include <string>

#include "operations/dat_serial_events.h"
#include "operations/verification_events.h"

namespace kestrel {

// The game Info named from the serial, the one candidate of `looked`.
std::optional<std::string> serial_named_game(const DatSerialLooked& looked);

// Whether a DAT entry of `game` verified the image.
bool verified_as(const std::optional<DatVerified>& verified, const std::string& game);

// The game Info named from the serial when the dumped image is not its known-good dump:
// no DAT entry verified the image, or the one that did is another game's. Nothing when the
// serial named no game or the image is that game's.
std::optional<std::string> serial_game_not_dumped(const std::optional<DatSerialLooked>& looked,
                                                  const std::optional<DatVerified>& verified);

}  // namespace kestrel
