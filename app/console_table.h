#pragma once
// The consoles the main window offers, one button each.

namespace kestrel {

// One console of the main window's button row.
struct ConsoleEntry {
    int id;            // position in the table
    int type;          // ConsoleType code
    char icon[17];     // resource path of the button picture
    const char* name;  // tool tip, first tab's label and the key a pressed button is matched by
};

// Number of consoles in console_table.
constexpr int kConsoleCount = 2;

// The consoles in button order, MD first.
extern const ConsoleEntry console_table[kConsoleCount];

}  // namespace kestrel
