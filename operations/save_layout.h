#pragma once
// How a save memory's bytes are laid out in a save file. MD save memory sits on one byte
// lane of the 16-bit bus, and emulators and tools disagree on whether a file keeps one byte
// per save byte or the bus's words; these are the layouts Kestrel writes and accepts.
// SMS saves are always packed.

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrel {

enum class SaveLayout {
    Packed,         // one file byte per save byte
    OddBytes,       // each save byte at the odd offset of a word, the even byte 0xFF
    Doubled,        // each save byte twice
    DoubledPadded,  // doubled, then 0xFF up to 64 KiB
};

// Bytes of the padded layout at least.
inline constexpr std::uint32_t kPaddedSaveFileSize = 64 * 1024;

// The file bytes of `save` in `layout`.
std::vector<std::uint8_t> encode_save(const std::vector<std::uint8_t>& save, SaveLayout layout);

// A file read back into save bytes, and the layout it was taken as.
struct DecodedSave {
    std::vector<std::uint8_t> bytes;
    SaveLayout layout;
};

// Takes a file for a save memory of `bytes` bytes by its size: `bytes` bytes are packed;
// twice as many are doubled when every pair holds one value twice, else odd bytes; 64 KiB
// (when that is more than twice `bytes`) is doubled and padded. `packed_only` (SMS) allows
// the packed size alone. None when the size fits no layout.
std::optional<DecodedSave> decode_save(const std::vector<std::uint8_t>& file, std::uint32_t bytes,
                                       bool packed_only);

}  // namespace kestrel
