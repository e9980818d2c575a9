#pragma once
// One line of the cartridge bus that a diagnosis names, with the numbers that name it.

#include <cstdint>
#include <string>

namespace kestrel {

// What kind of fault the numbers point at.
enum class SuspectKind {
    DataLine,     // one data line flips between reads
    AddressLine,  // units read the unit at offset XOR 2^n: address line An
    Bridge,       // two lines read equal: shorted contacts
    NoData,       // whole pieces read all 0xFF or all 0x00: /CE, /OE, +5V or not seated
    BankBit,      // SMS: a bank read as another: a data line at the mapper write
    MapperWrite,  // SMS: every bank reads the same: the mapper write does not arrive
    StuckData,    // one read alone: a data line with the same value in every byte
    DeadAddress,  // one read alone: the image mirrors itself at offset XOR 2^n
};

// Which way the bits of a suspect went, from the other image to the read.
enum class FlipDirection { Both, Rising, Falling, StuckAt0, StuckAt1, Stuck };

enum class Confidence { Medium, High };

struct Suspect {
    SuspectKind kind = SuspectKind::DataLine;
    std::string line;         // "D3", "A9", "D0+D8"; "" for NoData, which names no single line
    std::string contact;      // "A29", "A20+A21"; for NoData the contacts of /CE, /OE and +5V
    std::string lane;         // MD data lines: "odd" (D0-D7), "even" (D8-D15); else ""
    std::uint64_t count = 0;  // flips, units, pieces or banks that carry it
    double share = 0;         // of what its test counts: flips, differing units, words
    FlipDirection direction = FlipDirection::Both;
    Confidence confidence = Confidence::Medium;
};

}  // namespace kestrel
