#pragma once
// What kestrel-cli keeps of an operation's events. The core reports more kinds than the
// commands word; those pass by unrecorded, so that new kinds need no change here.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "operations/events.h"

namespace kestrel::cli {

struct OperationRecord {
    std::optional<DeviceInformation> device;           // the dumper that answered
    std::optional<std::uint32_t> dump_size;            // a dump began reading this many bytes
    std::optional<std::uint32_t> failed_at;            // offset of the piece whose read failed
    std::optional<ChecksumChecked> checksum;           // the saved image's internal checksum
    std::optional<CatalogImageChecked> catalog_image;  // SMS: the catalogue's image CRC-32
    std::optional<DatVerified> verified;               // a DAT lists the image
    std::vector<DatConflictFound> conflicts;           // DAT entries whose CRC-32 alone agrees
    std::optional<DumpWitness> witness;                // what vouched for the saved image
    std::optional<SecondReadDiffers> differs;          // the second read did not match
    std::optional<ReadsDiagnosed> diagnosed;           // what the reads say of the contacts
    std::optional<ReadsSettled> settled;               // the reads that differed settled
    std::optional<ReadsNotSettled> not_settled;        // ...or did not
    std::optional<FileError> save_error;               // why the image could not be saved
    std::optional<DumperStillInUse> still_in_use;      // another program kept the dumper

    // A sink that records into this object and hands every piece read to `on_piece`.
    EventSink sink(std::function<void(const PieceRead&)> on_piece = {});
};

}  // namespace kestrel::cli
