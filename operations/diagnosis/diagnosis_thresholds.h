#pragma once
// The numbers a contact diagnosis names a line by, in one place. Each was set on the
// fixtures of tests/operations/contact_diagnosis_test.cpp (1 MiB MD, 256 KiB SMS): every
// fault there is named and nothing is named in the random and the too-weak cases.

#include <cstdint>

namespace kestrel::diagnosis {

// Fewer differing units than this name nothing.
inline constexpr std::uint64_t kMinimumEvents = 8;

// A data line: its bit holds this share of all flipped bits, and at least this many.
inline constexpr double kDataLineShare = 0.90;
inline constexpr std::uint64_t kDataLineFlips = 16;
// ...and with "high" confidence from these on.
inline constexpr double kDataLineHighShare = 0.98;
inline constexpr std::uint64_t kDataLineHighFlips = 64;
// The flips of a named line go one way ("0→1") when this share of them does.
inline constexpr double kOneWayShare = 0.90;

// An address line: the differing units that equal the other image at offset XOR 2^n are
// this share of the differing units, at least this many, and this many times those of the
// next bit.
inline constexpr double kAddressLineShare = 0.50;
inline constexpr std::uint64_t kAddressLineUnits = 8;
inline constexpr double kAddressLineLead = 10.0;
// ...and with "high" confidence from this share on.
inline constexpr double kAddressLineHighShare = 0.90;

// A bridge: two lines read equal in this share of an image's units, and not in the other's.
inline constexpr double kBridgeShare = 0.99;
// ...and with "high" confidence from this share on.
inline constexpr double kBridgeHighShare = 0.999;
// Units the bridge test samples, evenly spread over the image.
inline constexpr std::uint32_t kBridgeSample = 65536;

// A single read: a bit the same in every non-fill byte of its lane names a stuck data line
// once the lane holds this many non-fill bytes.
inline constexpr std::uint64_t kStuckLineBytes = 1024;

}  // namespace kestrel::diagnosis
