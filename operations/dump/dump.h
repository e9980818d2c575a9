#pragma once
// Dumping a cartridge's ROM to an image file, all or nothing.

#include <cstdint>
#include <optional>
#include <string>

#include "cartridge/sms_mapper.h"
#include "catalog/dat_library.h"
#include "device/console.h"
#include "operations/dump/dump_record.h"
#include "operations/dumper/dumper_wait.h"
#include "operations/events.h"

namespace kestrel {

// When a dump reads the cartridge a second time to compare.
enum class SecondRead {
    WhenUnverified,  // when no DAT, catalogue CRC-32 or internal checksum vouches for it
    Never,
    Always,
};

// What to dump and where.
struct DumpRequest {
    Console console = Console::MD;
    std::uint32_t rom_size = 0;        // bytes of the image
    std::string path;                  // the image file: the file system's bytes (UTF-8 on Windows)
    CancelCheck canceled;              // asked after every piece; may be empty
    const DatLibrary* dats = nullptr;  // the DATs to verify the image against, if any
    SecondRead second_read = SecondRead::WhenUnverified;
    // How long to wait for a dumper that another program holds (canceled by `canceled`).
    std::chrono::milliseconds dumper_wait = kDumperWait;
    // SMS: the mapper to read through, as Info found it; none to find it first (the paging
    // registers reset as Info resets them, then find_sms_mapper, reported as SmsMapperFound).
    std::optional<SmsMapper> sms_mapper = SmsMapper::Sega;
    // Not empty: `path` is a TorrentZip archive (torrentzip_writer.h) holding the image as its
    // one entry, named as the DAT's rom when a DAT lists the image (made a safe file name),
    // else this name. The archive is written whole once the image is, all or nothing.
    std::string archive_entry;
};

// How a dump ended. Unstable: the second read differed from the first and no settled image
// was vouched for, or the reads agreed on an image that names a stuck line. DumperInUse: another
// program held the dumper for the whole wait.
enum class DumpOutcome {
    Saved,
    NoDevice,
    OutOfMemory,
    ReadFailed,
    Canceled,
    SaveFailed,
    Unstable,
    DumperInUse
};

struct DumpResult {
    DumpOutcome outcome = DumpOutcome::NoDevice;
    ImageHashes hashes;  // of the saved image
    // What the dump history keeps of a dump that read the cartridge (none when it found no
    // dumper or no memory to begin with). The front end appends it (dump_history.h) once
    // the image has its final name.
    std::optional<DumpRecord> record;
};

// Reads `rom_size` bytes of the cartridge, holding the dumper for the whole run (waiting for
// another program that holds it: DumperInUse, then DumperStillInUse or DumpCanceled when the
// wait ends without it), and saves
// them to `path` as they arrive through a temporary file that replaces the path only once
// every byte has been read and written. Reports DumpStarted, a PieceRead after every read
// and then one of ImageSaved, SaveFailed, ReadFailed, DumpCanceled, OutOfMemory or
// DeviceNotFound. A run that does not end in ImageSaved leaves the path as it was. After
// ImageSaved, which carries the image's four hashes computed as the pieces arrived, come the
// image's checks: ChecksumChecked, CatalogImageChecked for an SMS image whose key window the
// catalogue knows, DatVerified when a DAT lists it or a DatConflictFound for each entry whose
// CRC-32 alone agrees, and last DumpVouched with what vouched for it. When nothing vouches (or
// always, as asked), the cartridge is read a second time before anything is kept
// (SecondReadStarted, PieceRead with `second` set). A second read that differs is diagnosed
// (ReadsDiagnosed) and the small pieces that differed are read again until they settle: a
// settled image is checked like any dump (ReadsSettled, then as above) and saved in place of
// the first read only when a DAT or its checksum vouches for it; otherwise the dump ends
// (ReadsNotSettled when a piece never settled) in SecondReadDiffers and nothing is saved. Two
// reads that agree vouch only for an image that names no stuck line on its own: one that does
// ends the dump Unstable after ReadsDiagnosed with `reads_agree` set, and nothing is saved.
DumpResult dump_rom(const DumpRequest& request, const EventSink& events);

}  // namespace kestrel
