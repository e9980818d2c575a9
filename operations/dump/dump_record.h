#pragma once
// What the dump history keeps of one dump that read the cartridge: one line of dumps.jsonl.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/console.h"
#include "device/image_hashes.h"
#include "operations/diagnosis/dirty_contact.h"
#include "operations/verification_events.h"

namespace kestrel {

// How a recorded dump ended.
enum class RecordedOutcome { Saved, Unstable, Failed };

// Whether the cartridge was read a second time, and how that read compared.
enum class RecordedSecondRead { None, Equal, Differing };

struct DumpRecord {
    std::string time;  // UTC, "2026-12-17T06:23:41Z"
    Console console = Console::MD;
    std::string path;   // the image file's absolute path, UTF-8 (or its archive's)
    std::string entry;  // an image kept in an archive at `path`: its entry's name
    std::uint32_t size = 0;
    std::optional<ImageHashes> hashes;  // none when the read did not end
    std::string title;                  // the MD header's title; empty without one
    std::string serial;                 // the MD header's serial, or the SMS product code
    std::optional<DatVerified> dat;     // the DAT entry that verified the image
    std::vector<DatConflictFound> conflicts;
    std::optional<DumpWitness> vouched_by;  // a saved image: what vouched for it
    RecordedSecondRead second_read = RecordedSecondRead::None;
    std::uint32_t differing_bytes = 0;  // a second read that differed: how many, the first
    std::uint32_t first_difference = 0;
    std::vector<Suspect> suspects;  // the lines a diagnosis of the reads named
    // Reads that differed and were read again: `settle_rereads` reads of `settle_pieces`
    // pieces, and whether they settled.
    std::uint32_t settle_rereads = 0;
    std::uint32_t settle_pieces = 0;
    bool settled = false;
    RecordedOutcome outcome = RecordedOutcome::Failed;
    std::string failure;  // a failed dump: "read_failed", "canceled", "save_failed", ...
    // A shelf's dump whose bytes the library had: `path` is that image, nothing was stored.
    bool already_there = false;
    // The image holds the first 4 MiB of a ROM the header says is larger: the device does not
    // reach the rest.
    bool incomplete = false;
    std::string dumper_label;
    std::string dumper_firmware;
    std::string kestrel_version;
};

// "2026-12-17T06:23:41Z": the time now, in UTC.
std::string utc_time_now();

}  // namespace kestrel
