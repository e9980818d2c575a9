#pragma once
// The title an identify run learned of the cartridge, for the name Dump proposes: the
// catalogue's, else the game of the one DAT entry with the header's serial, else the one
// its header gives. Empty when none names it.

#include <QString>

#include "operations/identify/identify.h"

namespace kestrel {

// MD: the catalogue's title (GBK), else the DAT's game, else the header's overseas title,
// else its domestic one.
QString md_cartridge_title(const Identification& identification);
// The game the header's serial named in the DATs, the one candidate; empty when none.
QString serial_game_title(const Identification& identification);

// SMS: the catalogue's name, else the DAT's game; an SMS header carries no title.
QString sms_cartridge_title(const Identification& identification);

}  // namespace kestrel
