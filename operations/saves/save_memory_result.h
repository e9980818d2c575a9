#pragma once
// How a save-memory operation ended.

#include <cstdint>
#include <string>

namespace kestrel {

enum class SaveMemoryOutcome {
    Done,            // read to the file, or written and read back equal
    NoDevice,        // no dumper
    DumperInUse,     // another program held the dumper for the whole wait
    NoSaveMemory,    // none found, or one the device cannot reach (EEPROM, ROM past 2 MiB)
    ReadFailed,      // reading the save memory failed; nothing changed
    Canceled,        // stopped before anything changed
    FileFailed,      // the save file could not be written or read
    FileDoesNotFit,  // the file to write fits no layout of the save memory, or holds more
    BackupFailed,    // the cartridge's save could not be kept in the vault; nothing was written
    WriteFailed,     // sending the writes failed, or they did not read back equal
    Unstable,        // reads of the save memory never agreed: kept marked unstable, and
                     // nothing was written
    VaultFailed,     // Read SRAM: the save could not be kept in the vault
    OtherGame,       // Write SRAM: the version is another cartridge's save; nothing was
                     // written
};

struct SaveMemoryResult {
    SaveMemoryOutcome outcome = SaveMemoryOutcome::NoDevice;
    std::uint32_t bytes = 0;  // bytes of the save memory
    std::uint32_t crc = 0;    // CRC-32 of the save memory's bytes read or written
    std::string sha1;         // SHA-1 of the save memory's bytes read or written
    std::string version;      // the vault version of the save read, or (Write SRAM) of the
                              // save found on the cartridge
};

}  // namespace kestrel
