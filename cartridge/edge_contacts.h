#pragma once
// The cartridge edges: which contact of the card edge carries which line of the cartridge
// bus, so that a line named from the bytes can be named as a contact to clean.

#include <cstddef>
#include <string_view>
#include <vector>

#include "device/console.h"

namespace kestrel {

// One contact of a cartridge edge and the line it carries.
struct EdgeContact {
    std::string_view contact;   // as printed beside the edge: "A29", "B17"; SMS "1".."50"
    std::string_view line;      // "D3", "A9", "/CE", "+5V", "GND", or "" for lines a dump
                                // does not use (audio, video, clocks, the Z80's control)
    std::string_view unused{};  // for those, the console's name of the line ("SL1", "/M1")
};

// The edge's contacts, in the order the console's documentation numbers them: MD A1-A32
// then B1-B32, SMS 1-50.
const std::vector<EdgeContact>& edge_contacts(Console console);

// The contact that carries `line` ("D3", "/OE"); the first one for a line on several
// contacts (+5V, GND). Empty when the edge has no such line.
std::string_view contact_of_line(Console console, std::string_view line);

// Contacts per row of the edge: 32 for MD (rows A and B), 25 for SMS (odd and even).
std::size_t edge_row_length(Console console);

}  // namespace kestrel
