#pragma once
// The title an identify run learned of the cartridge, for the name Dump proposes: the
// catalogue's, else the one its header gives. Empty when neither names it.

#include <QString>

#include "operations/identify.h"

namespace kestrel {

// MD: the catalogue's title (GBK), else the header's overseas title, else its domestic one.
QString md_cartridge_title(const Identification& identification);
// SMS: the catalogue's name; an SMS header carries no title.
QString sms_cartridge_title(const Identification& identification);

}  // namespace kestrel
