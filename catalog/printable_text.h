#pragma once
// Text that came from a file (a DAT's names, the dump history), fit to be shown on a
// terminal or in the window: nothing in it can move the cursor, clear the screen or send
// the terminal a command, and whatever was hidden stays visible as what it was.
//
// Valid UTF-8 text is kept as it is, apart from its control characters: C0 and DEL are
// written "\n", "\t", "\r" or "\xHH" (the byte), the C1 characters U+0080 to U+009F
// "\u00HH" (the character: in UTF-8 it takes two bytes), and a byte that is no part of
// valid UTF-8 "\xHH" (a terminal set to an 8-bit code could take a lone 0x9B for the
// CSI that starts a command). Escapes are plain ASCII, readable in any console's code
// page, and name exactly what was there, where a replacement character would hide it;
// a backslash of the text stays as it is (names hold Windows paths).

#include <string>
#include <string_view>

namespace kestrel {

std::string printable(std::string_view text);

}  // namespace kestrel
