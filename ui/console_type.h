#pragma once
// The codes of the console kinds the dumper handles.

namespace kestrel {

// Integer code of a console kind; the values are fixed and compared everywhere.
enum ConsoleType : int {
    MD = 19,   // Mega Drive
    SMS = 18,  // Master System
};

}  // namespace kestrel
