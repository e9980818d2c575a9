#pragma once
// The title an identify run learned of the cartridge, for the name Dump proposes: the
// catalogue's, else the game of the one DAT entry with the header's serial, else the one
// its header gives. Empty when none names it.

#include <QString>
#include <optional>
#include <string>

#include "operations/identify/identify.h"
#include "operations/verification_events.h"

namespace kestrel {

// MD: the catalogue's title (GBK), else the DAT's game, else the header's overseas title,
// else its domestic one.
QString md_cartridge_title(const Identification& identification);
// The game the header's serial named in the DATs, the one candidate; empty when none.
QString serial_game_title(const Identification& identification);

// SMS: the catalogue's name, else the DAT's game; an SMS header carries no title.
QString sms_cartridge_title(const Identification& identification);

// The title a library image is named after (the shelf's, a play's): the DAT's rom name, else
// the catalogue's or the header's title. The game a serial named is no name for an image no
// DAT entry verified.
std::string library_image_title(Console console, const Identification& found,
                                const std::optional<DatVerified>& verified);

}  // namespace kestrel
