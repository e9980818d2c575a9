#pragma once
// A title made into a file name every file system takes, by the rules the window's Dump
// proposes names with: characters Windows refuses and control characters become blanks,
// runs of blanks one, leading and trailing dots and blanks go, the name is cut to 120 bytes
// of UTF-8 at a whole character, and a Windows device name (CON, COM1...) gains a "_".

#include <string>

namespace kestrel {

// `title` and the result are UTF-8. Empty when nothing of the title is left.
std::string safe_file_name(const std::string& title);

}  // namespace kestrel
