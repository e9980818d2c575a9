#pragma once
// How a save memory's bytes are laid out in a save file, as emulators write and load them.
//
// MD save memory sits on one byte lane of the 16-bit bus. Genesis Plus GX (RetroArch's MD
// core), mednafen, PicoDrive and Gens keep the bus's view: twice the save's size, the save
// bytes on their lane and the other lane 0xFF. BlastEm and ares keep one byte per save byte.
// Older tools double each byte. Emulators also cut a file after its last byte that is not
// 0xFF (or not 0x00), and Genesis Plus GX standalone writes the whole 64 KiB window.
// SMS saves are the RAM's bytes followed by 0xFF up to 32 KiB: mednafen refuses anything
// shorter, and the others load the 32 KiB as they are.

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrel {

// The stored numbers of the window's choice: never renumbered.
enum class SaveLayout {
    Packed = 0,         // one file byte per save byte
    OddBytes = 1,       // the bus view: each save byte on its lane of a word, the other 0xFF
    Doubled = 2,        // each save byte twice
    DoubledPadded = 3,  // doubled, then 0xFF up to 64 KiB
};

// The MD layout Read SRAM writes unless told otherwise: the one most emulators load.
inline constexpr SaveLayout kDefaultSaveLayout = SaveLayout::OddBytes;

// Bytes of the padded layout at least, and of Genesis Plus GX's whole save window.
inline constexpr std::uint32_t kPaddedSaveFileSize = 64 * 1024;
// Bytes of every SMS save file.
inline constexpr std::uint32_t kSmsSaveFileSize = 32 * 1024;

// Where a save memory's bytes sit, as far as its file is concerned.
enum class SaveLanes {
    Odd,   // MD: the odd byte of each word
    Even,  // MD: the even byte of each word
    Both,  // MD: every byte of the bus
    Sms,   // SMS cartridge RAM
};

struct SaveShape {
    std::uint32_t bytes = 0;  // bytes the save memory holds
    SaveLanes lanes = SaveLanes::Odd;
};

// The file bytes of `save` (shape.bytes bytes) in `layout`; SMS files are always packed.
std::vector<std::uint8_t> encode_save(const std::vector<std::uint8_t>& save, SaveLayout layout,
                                      const SaveShape& shape);

// A file read back into save bytes: the layout it was taken as, and how many bytes the
// file lacked of the part of that layout that covers the save (a cut file), filled with
// 0xFF.
struct DecodedSave {
    std::vector<std::uint8_t> bytes;
    SaveLayout layout = SaveLayout::Packed;
    std::uint32_t filled = 0;
};

// What became of a file: its save, or why not. `lost` counts the bytes past the save that
// hold something other than fill (0xFF or 0x00), which writing the file would lose; zero
// when the file is refused for its size alone.
struct SaveFileReading {
    std::optional<DecodedSave> save;
    std::uint64_t lost = 0;
};

// Takes a file for a save memory of `shape` by its size and content. MD, `bytes` the save's
// size: up to `bytes` (cut or whole) is packed; more, up to twice `bytes`, is doubled when
// every pair holds one value twice, else the bus view; more still, up to 64 KiB or twice
// `bytes`, is those with the rest fill (padded, at exactly 64 KiB and doubled). A save on
// both lanes has the bus view as its packed bytes. SMS: up to 32 KiB, the RAM's bytes then
// fill. An empty file, or a longer one, fits nothing.
SaveFileReading decode_save(const std::vector<std::uint8_t>& file, const SaveShape& shape);

}  // namespace kestrel
