#pragma once
// What an operation reports while it runs: typed events with their values, in the order
// they happen. The front ends word them: the window's jobs as their log lines and signals,
// kestrel-cli as its own lines and JSON. Nothing here is text for a person.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "device/console.h"
#include "device/file_error.h"
#include "device/image_hashes.h"
#include "operations/cartridge_header_events.h"
#include "operations/dat_serial_events.h"
#include "operations/settle_events.h"
#include "operations/verification_events.h"

namespace kestrel {

// find_device found no dumper drive.
struct DeviceNotFound {};

// The dumper was found: its volume label and firmware id, as UTF-8 up to their first zero
// byte.
struct DeviceInformation {
    std::string label;
    std::string firmware_id;
};

// Another program holds the dumper: `program`, process `process_id` (empty and 0 where its
// lock file does not say). This one waits for it, up to `wait`; nothing is sent meanwhile.
struct DumperInUse {
    std::string program;
    std::int64_t process_id = 0;
    std::chrono::milliseconds wait{0};
};

// The dumper was still held by another program when the wait of `waited` ran out; nothing
// was sent to it.
struct DumperStillInUse {
    std::string program;
    std::int64_t process_id = 0;
    std::chrono::milliseconds waited{0};
};

// The key window matched md_catalog[index].
struct MdCatalogHit {
    std::size_t index;
};

// The key window matched sms_catalog[index], an entry with a size.
struct SmsCatalogHit {
    std::size_t index;
};

// Nothing identified the cartridge; the user has to choose the ROM size. `looks_like` names
// the other console when its cartridge shows through this console's view (an SMS cartridge
// read with MD chosen): then choosing that console is the better answer.
struct CartridgeUnknown {
    std::optional<Console> looks_like;
};

// A dump begins reading `size` bytes.
struct DumpStarted {
    std::uint32_t size;
};

// The bytes [offset, offset + length) of the cartridge were read, of a dump of `size`
// bytes. The three fixed windows of a small SMS cartridge are read whole, so there the
// piece may reach past `size`. `second` marks the pieces of the second read.
struct PieceRead {
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t size;
    bool second = false;
};

// The image buffer could not be had.
struct OutOfMemory {};

// The read of the piece at image offset `offset` failed (or its bank could not be
// selected); nothing is saved.
struct ReadFailed {
    std::uint32_t offset;
};

// The dump stopped on a cancel request; nothing is saved.
struct DumpCanceled {};

// The image could not be saved; whatever was at the path is as it was. `cause` is what the
// system said of the first step that failed.
struct SaveFailed {
    FileError cause;
};

// The image of `size` bytes was saved whole; `hashes` are its CRC-32, MD5, SHA-1 and
// SHA-256.
struct ImageSaved {
    std::uint32_t size;
    ImageHashes hashes;
};

using Event =
    std::variant<DeviceNotFound, DumperInUse, DumperStillInUse, DeviceInformation, MdCatalogHit,
                 SmsCatalogHit, MdHeaderFound, SmsMapperFound, SmsHeaderFound, DatSerialLooked,
                 CartridgeUnknown, CartridgeNotWhollyReachable, DumpStarted, PieceRead, OutOfMemory,
                 ReadFailed, DumpCanceled, SaveFailed, ImageSaved, ChecksumChecked,
                 CatalogImageChecked, DatVerified, DatConflictFound, DumpVouched, SecondReadStarted,
                 SecondReadDiffers, ReadsDiagnosed, ReadsSettled, ReadsNotSettled>;

// Receives an operation's events on the operation's own thread, as they happen.
using EventSink = std::function<void(const Event&)>;

// Asked between pieces and banks; true stops the operation there.
using CancelCheck = std::function<bool()>;

}  // namespace kestrel
