#pragma once
// What the save-memory operations (Read SRAM, Write SRAM) report while they run: typed
// events in the order they happen, worded by the front ends like the dump's events.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "device/file_error.h"
#include "operations/events.h"
#include "operations/saves/save_layout.h"

namespace kestrel {

// The save memory was found: `bytes` bytes it holds.
struct SaveMemoryFound {
    std::uint32_t bytes;
};

// SMS: the window at 0x8000 still shows ROM with the cartridge RAM switched in.
struct NoSaveMemory {};

// MD: the cartridge's header declares no save memory; `settings_bytes` bytes of the panel's
// RAM SIZE (kestrel-cli's --ram-size) stand in, or none when 0.
struct SaveMemoryNotDeclared {
    std::uint32_t settings_bytes;
};

// The save memory is a serial EEPROM, which the bus reads of the device cannot reach.
struct SaveMemoryIsEeprom {};

// MD: the ROM reaches past 2 MiB (`rom_end` its last address as the header or the panel
// give it), so the save memory shares its addresses with ROM behind a mapping register
// the device cannot set.
struct SaveMemorySharesRom {
    std::uint32_t rom_end;
};

// `done` of the `total` bytes of the save memory were read or written.
struct SaveBytesRead {
    std::uint32_t done;
    std::uint32_t total;
};
struct SaveBytesWritten {
    std::uint32_t done;
    std::uint32_t total;
};

// A read of the save memory failed at save byte `offset`; nothing was changed.
struct SaveReadFailed {
    std::uint32_t offset;
};

// Sending the byte writes from save byte `offset` on failed.
struct SaveWriteFailed {
    std::uint32_t offset;
};

// The operation stopped on a cancel request before changing anything.
struct SaveMemoryCanceled {};

// The save file could not be written; whatever was at the path is as it was. `cause` is what
// the system said.
struct SaveFileFailed {
    FileError cause;
};

// The save file of `size` bytes was written whole in `layout`; `crc` is its CRC-32.
struct SaveFileWritten {
    std::uint32_t size;
    std::uint32_t crc;
    SaveLayout layout;
};

// The file to write could not be read, for `cause`.
struct SaveFileUnreadable {
    FileError cause;
};

// The file to write has `size` bytes, which fits no layout of a save memory of `bytes`.
struct SaveFileDoesNotFit {
    std::uint64_t size;
    std::uint32_t bytes;
};

// The file to write holds `lost` bytes past the save memory's `bytes` that are not fill
// (0xFF or 0x00): writing it would lose them, so nothing is written. `size` is the file's.
struct SaveFileWouldLoseBytes {
    std::uint64_t size;
    std::uint32_t bytes;
    std::uint64_t lost;
};

// The file to write was taken as `layout`; it was `filled` bytes short of that layout's
// size for the save memory (cut after its last byte that was not fill), filled with 0xFF.
struct SaveFileLayout {
    SaveLayout layout;
    std::uint32_t filled = 0;
};

// The save memory was read `reads` times: `unsettled_bytes` 0 when the last read equalled
// an earlier one, else kSaveReadsAtMost reads never agreed and as many bytes differed
// among them (the save is unstable: its bytes are the reads' vote).
struct SaveReadsCompared {
    std::uint32_t reads;
    std::uint32_t unsettled_bytes;
};

// Every byte of the save memory read as `fill` (0xFF or 0x00): nothing answered there.
struct NoSaveMemoryAnswered {
    std::uint8_t fill;
};

// The save was kept in the save vault as version `id`; `sha1` names its own bytes.
struct SaveVersionStored {
    std::string id;
    std::string sha1;
    std::string source;
    bool unstable;
};

// The save could not be kept in the save vault at `folder`, for `cause`.
struct SaveVersionNotStored {
    std::string folder;
    FileError cause;
};

// Write SRAM: the game of the cartridge in the dumper, as its header and the dump history
// name it, and (writing a vault version) the game that version is a save of. `other_game`
// when the two are not one cartridge (same_cartridge).
struct SaveWriteGames {
    std::string cartridge;
    std::string save;  // empty when a file is written
    bool other_game = false;
};

// The version is another game's, and writing it was not allowed: nothing was read from the
// save memory or written.
struct OtherGameRefused {
    std::string cartridge;
    std::string save;
};

// Reading back after the write found `count` bytes different, the first at `offset`.
struct SaveVerifyFailed {
    std::uint32_t offset;
    std::uint32_t count;
};

// After a failed write, the save kept as vault version `version` was written back and read
// back equal (`restored`), or could not be (then the save memory holds neither).
struct BackupWrittenBack {
    std::string version;
    bool restored;
};

// The whole save memory was written and read back equal; `crc` is its new CRC-32 and
// `sha1` its SHA-1.
struct SaveMemoryWritten {
    std::uint32_t bytes;
    std::uint32_t crc;
    std::string sha1;
};

using SaveMemoryEvent =
    std::variant<DeviceNotFound, DumperInUse, DumperStillInUse, SaveMemoryFound, NoSaveMemory,
                 SaveMemoryNotDeclared, SaveMemoryIsEeprom, SaveMemorySharesRom, SaveBytesRead,
                 SaveBytesWritten, SaveReadFailed, SaveWriteFailed, SaveMemoryCanceled,
                 SaveFileFailed, SaveFileWritten, SaveFileUnreadable, SaveFileDoesNotFit,
                 SaveFileWouldLoseBytes, SaveFileLayout, SaveReadsCompared, NoSaveMemoryAnswered,
                 SaveVersionStored, SaveVersionNotStored, SaveWriteGames, OtherGameRefused,
                 SaveVerifyFailed, BackupWrittenBack, SaveMemoryWritten>;

// Receives a save-memory operation's events on its own thread, as they happen.
using SaveMemoryEventSink = std::function<void(const SaveMemoryEvent&)>;

}  // namespace kestrel
