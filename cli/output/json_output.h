#pragma once
// The results of kestrel-cli's commands as JSON values, each field once, in one function
// per result; the commands put them together into the one object they print.

#include <nlohmann/json.hpp>
#include <vector>

#include "catalog/dat_library.h"
#include "cli/output/report_values.h"
#include "cli/output/save_memory_record.h"
#include "operations/dumper/dumper_drives.h"
#include "operations/events.h"
#include "operations/identify/identify.h"

namespace kestrel::cli {

// [{"drive": "E", "mount_point": "/media/..." or null, "label": ..., "firmware_id": ...}]
nlohmann::json drives_json(const std::vector<DumperDrive>& drives);

// {"label": ..., "firmware_id": ...}
nlohmann::json device_json(const DeviceInformation& device);

// {"known": bool, "key_crc32": "0x...", "catalog": {...} or null, "header": {...} or null,
//  "rom_size": N or null, "rom_size_source": "catalogue", "dat", "bus", "header", ... or null,
//  "bus_check": what the bus said of a header's or the DATs' size, or null,
//  "dat_serial": {"serial": ..., "result": "found", "not_listed" or "shared", "entries": N,
//                 "others": N, "dat_size": N or null} or null,
//  "dat_candidates": [{"game", "dat", "version", "size", "regions"}], region agreeing first}
nlohmann::json identification_json(Console console, const Identification& found);

// {"path": ..., "size": N, "crc32": "0x...", "md5", "sha1", "sha256": lower-case hex,
//  "checksum": {...} or null, "catalog_crc32": {"expected": "0x...", "matches": bool} or null,
//  "verified": {"game": ..., "rom": ..., "dat": ..., "version": ..., "hash": "sha1", ...}
//  or null, "dat_conflicts": [{"game", "rom", "dat", "version", "hash": the one that differs}],
//  "vouched_by": "dat", "catalogue", "checksum", "second_read" or "nothing"}
nlohmann::json saved_image_json(const SavedImage& image);

// [{"file": ..., "line": N or null, "reason": ...}]: DAT files that could not be read.
nlohmann::json dat_errors_json(const std::vector<DatError>& errors);

// {"folder": ... or null, "dats": [{"file", "name", "version", "entries", "consoles",
//  "verifies_anything", "entries_not_read", "not_read": [{"line", "reason"}] (the first
//  few)}], "unreadable": [...]}
nlohmann::json dat_library_json(const std::string& folder, const DatLibrary& library);

// sram read: {"reads": {"count": N, "agreed": bool, "unsettled_bytes": N}, "version": {"id",
//  "sha1", "source", "unstable"} or null, "file": {"path", "size", "crc32", "layout"} or null}
nlohmann::json save_read_json(const std::string& path, const SaveMemoryRecord& record);

// sram write: {"reads": ... as sram read's, "backup": the cartridge's save's vault version
//  as sram read's or null, "layout": ... or null, "bytes": N or null, "crc32": "0x..." or
//  null, "sha1": ... or null, "read_back": {"first_offset": N, "differing_bytes": N,
//  "backup_written_back": bool} or null}
nlohmann::json save_write_json(const SaveMemoryRecord& record);

}  // namespace kestrel::cli
