/*
 * Builds the JSON objects for drives, devices, cartridges, saved images, DATs and save memory.
 * Many findings that may be absent are written as null, so that a reader can look up the same keys
 * either way, and filled in when the finding is there. For a cartridge, identification_json makes
 * the object first, and add_header and add_dat_serial then write their keys into it. CRCs and
 * header checksums go out as hex strings, sizes and counts as numbers.
 */
#include "cli/output/json_output.h"

#include "catalog/md_catalog.h"
#include "catalog/sms_catalog.h"
#include "cli/output/gbk_text.h"
#include "cli/save_layout_names.h"
#include "operations/dump/retroachievements_hash.h"

namespace kestrel::cli {
namespace {

// The texts must be UTF-8 before they go in: the JSON library by default throws when it prints a
// string that is not.
nlohmann::json md_entry_json(const MdCatalogEntry& entry) {
    return {{"title", gbk_to_utf8(entry.title)},
            {"alt_title", gbk_to_utf8(entry.alt_title)},
            {"year", gbk_to_utf8(entry.year)},
            {"publisher", gbk_to_utf8(entry.publisher)},
            {"rom_size", entry.size}};
}

nlohmann::json sms_entry_json(const SmsCatalogEntry& entry) {
    return {{"name", ascii_only(entry.name)},
            {"rom_size", entry.size},
            {"image_crc32", hex32(entry.image_crc)}};
}

// The test is for presence, not for the value: a stored 0 stays the number 0, and only an absent
// value becomes null.
nlohmann::json optional_json(const std::optional<std::uint32_t>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// The serial is passed as a C string, so it ends at its first zero byte, if it holds one, and
// bytes outside ASCII show as '?'.
nlohmann::json md_header_json(const MdHeader& header) {
    return {{"overseas_title", header_title(header.overseas_title)},
            {"domestic_title", header_title(header.domestic_title)},
            {"serial", ascii_only(header.serial.c_str())},
            {"regions", md_region_names(header.regions)},
            {"year", header.year ? nlohmann::json(*header.year) : nullptr},
            {"checksum", hex16(header.checksum)},
            {"rom_size", optional_json(header.rom_size)}};
}

nlohmann::json sms_header_json(const SmsHeader& header) {
    return {{"product_code", optional_json(header.product_code)},
            {"version", header.version},
            {"region", sms_region_name(header.region)},
            {"checksum", hex16(header.checksum)},
            {"rom_size", optional_json(header.rom_size)}};
}

// NotListed shares the last return, which any value outside the cases would also reach.
const char* dat_serial_result_name(DatSerialResult result) {
    switch (result) {
        case DatSerialResult::Found:
            return "found";
        case DatSerialResult::Shared:
            return "shared";
        case DatSerialResult::NotListed:
            break;
    }
    return "not_listed";
}

// What the DATs said of the header's serial, and the games it names.
void add_dat_serial(nlohmann::json& cartridge, const Identification& found) {
    // Both keys are written for every cartridge: without a serial lookup "dat_serial" stays null
    // and "dat_candidates" is an empty array. The candidates stand beside "dat_serial", not inside
    // it.
    cartridge["dat_serial"] = nullptr;
    nlohmann::json candidates = nlohmann::json::array();
    if (const std::optional<DatSerialLooked>& looked = found.dat_serial) {
        cartridge["dat_serial"] = {{"serial", looked->serial},
                                   {"result", dat_serial_result_name(looked->result)},
                                   {"entries", looked->entries},
                                   {"others", looked->others},
                                   {"dat_size", optional_json(looked->dat_size)}};
        for (const DatCandidate& candidate : looked->candidates) {
            candidates.push_back({{"game", candidate.game},
                                  {"dat", candidate.dat_name},
                                  {"version", candidate.dat_version},
                                  {"size", candidate.size},
                                  {"regions", candidate.regions}});
        }
    }
    cartridge["dat_candidates"] = candidates;
}

// The header, and where the ROM size came from: "catalogue", a header source, or null.
void add_header(nlohmann::json& cartridge, const Identification& found) {
    // Points at the size finding inside `found`, so nothing is copied or owned; it stays null when
    // neither header was read.
    const RomSizeFinding* size = nullptr;
    cartridge["header"] = nullptr;
    // Should both headers be present, the MD one is reported and the SMS one is not looked at. The
    // keys set after md_header_json are added to the object it returned, so they must follow that
    // assignment.
    if (found.md_header) {
        cartridge["header"] = md_header_json(found.md_header->header);
        cartridge["header"]["unsettled"] = found.md_header->unsettled;
        cartridge["header"]["garbled_serial"] = found.md_header->garbled_serial;
        // Null means that nothing was found out of reach. Any reason other than RomPast4MiB is
        // written as "save_shares_rom", so a new enum value needs its own branch here.
        cartridge["header"]["unreachable"] =
            !found.md_header->unreachable ? nlohmann::json(nullptr)
            : *found.md_header->unreachable == MdUnreachable::RomPast4MiB
                ? nlohmann::json("rom_past_4mib")
                : nlohmann::json("save_shares_rom");
        size = &found.md_header->size;
    } else if (found.sms_header) {
        cartridge["header"] = sms_header_json(found.sms_header->header);
        size = &found.sms_header->size;
    }
    // The order of the branches decides which source is named: the catalogue, then the mapper's
    // size, then the DAT serial, then the header. The mapper counts only if its size is the one
    // chosen: with rom_size 524288 and a mapper size of 524288 its source is named even if a
    // header gave a size too, while a mapper size of 262144 falls through to the later branches.
    // Without a rom_size both keys stay null.
    cartridge["rom_size_source"] = nullptr;
    cartridge["bus_check"] = nullptr;
    if (found.rom_size && found.catalog_index) {
        cartridge["rom_size_source"] = "catalogue";
    } else if (found.rom_size && found.mapper_size.size &&
               found.rom_size == found.mapper_size.size) {
        cartridge["rom_size_source"] = size_source_name(found.mapper_size.source);
    } else if (found.rom_size && found.dat_serial && found.dat_serial->rom_size) {
        // A size found on the bus is named "bus" even though it comes with the DAT lookup.
        // "bus_check" is filled here and in the header branch only, so it is null for a catalogue
        // or mapper size.
        cartridge["rom_size_source"] = found.dat_serial->bus_size ? "bus" : "dat";
        cartridge["bus_check"] = bus_check_name(found.dat_serial->bus_check);
    } else if (found.rom_size && size) {
        cartridge["rom_size_source"] = size_source_name(size->source);
        cartridge["bus_check"] = bus_check_name(size->bus_check);
    }
}

}  // namespace

nlohmann::json drives_json(const std::vector<DumperDrive>& drives) {
    nlohmann::json list = nlohmann::json::array();
    for (const DumperDrive& drive : drives) {
        // The letter is made a string of one character, because the JSON library would store a
        // bare char as a number. An empty mount point becomes null.
        list.push_back(
            {{"drive", std::string(1, drive.letter)},
             {"mount_point", drive.mount_point.empty() ? nlohmann::json(nullptr)
                                                       : nlohmann::json(drive.mount_point)},
             {"label", drive.label},
             {"firmware_id", drive.firmware_id}});
    }
    return list;
}

nlohmann::json device_json(const DeviceInformation& device) {
    return {{"label", device.label}, {"firmware_id", device.firmware_id}};
}

nlohmann::json identification_json(Console console, const Identification& found) {
    nlohmann::json catalog = nullptr;
    // The index counts within one console's table, so `console` must be the console the
    // identification was made for; with the other one it would pick an unrelated entry or run past
    // the table.
    if (found.catalog_index) {
        catalog = console == Console::MD ? md_entry_json(md_catalog[*found.catalog_index])
                                         : sms_entry_json(sms_catalog[*found.catalog_index]);
    }
    // "looks_like" names SMS or nothing, and "mapper" has a value only when the console asked
    // about is SMS. The catalogue may be unknown while "rom_size" is set, since other sources can
    // supply the size.
    nlohmann::json cartridge = {
        {"known", found.catalog_index.has_value()},
        {"key_crc32", hex32(found.key_crc)},
        {"catalog", catalog},
        {"rom_size", optional_json(found.rom_size)},
        {"looks_like",
         found.looks_like == Console::SMS ? nlohmann::json("sms") : nlohmann::json(nullptr)},
        {"mapper", console == Console::SMS ? nlohmann::json(sms_mapper_word(found.sms_mapper))
                                           : nlohmann::json(nullptr)}};
    add_header(cartridge, found);
    add_dat_serial(cartridge, found);
    return cartridge;
}

nlohmann::json saved_image_json(const SavedImage& image) {
    // "checksum" and "catalog_crc32" begin as null and are replaced below when those checks were
    // made.
    nlohmann::json saved = {{"path", image.path},
                            {"size", image.size},
                            {"crc32", hex32(image.hashes.crc32)},
                            {"md5", image.hashes.md5},
                            {"sha1", image.hashes.sha1},
                            {"sha256", image.hashes.sha256},
                            {"retroachievements_hash", retroachievements_hash(image.hashes)},
                            {"checksum", nullptr},
                            {"catalog_crc32", nullptr}};
    // Unlike the null fields, "entry" is left out altogether when it is empty.
    if (!image.entry.empty())
        saved["entry"] = image.entry;
    // The stated and the computed checksum are independent: without a header there is no stated
    // value, yet a computed one may still be shown.
    if (const std::optional<ChecksumChecked>& sum = image.checksum) {
        saved["checksum"] = {
            {"in_header", sum->header},
            {"result", checksum_result_name(sum->result)},
            {"stated", sum->header ? nlohmann::json(hex16(sum->stated)) : nullptr},
            {"computed", sum->computed ? nlohmann::json(hex16(*sum->computed)) : nullptr}};
    }
    if (image.catalog_crc) {
        saved["catalog_crc32"] = {{"expected", hex32(*image.catalog_crc)},
                                  {"matches", image.catalog_crc_matches}};
    }
    // At most one DAT entry verifies an image, so this is an object or null, while the conflicts
    // below are a list that may be empty.
    saved["verified"] = nullptr;
    if (const std::optional<DatVerified>& dat = image.verified) {
        saved["verified"] = {{"game", dat->game},
                             {"rom", dat->rom},
                             {"dat", dat->dat_name},
                             {"version", dat->dat_version},
                             {"hash", dat_hash_name(dat->hash)}};
    }
    saved["dat_conflicts"] = nlohmann::json::array();
    for (const DatConflictFound& conflict : image.conflicts) {
        saved["dat_conflicts"].push_back({{"game", conflict.game},
                                          {"rom", conflict.rom},
                                          {"dat", conflict.dat_name},
                                          {"version", conflict.dat_version},
                                          {"hash", dat_hash_name(conflict.hash)}});
    }
    // One arm is wrapped as JSON so that both arms of the conditional have a common type; a plain
    // string and nullptr would have none.
    saved["not_the_serials_game"] =
        image.not_the_serials_game ? nlohmann::json(*image.not_the_serials_game) : nullptr;
    saved["vouched_by"] = witness_name(image.witness);
    return saved;
}

nlohmann::json dat_errors_json(const std::vector<DatError>& errors) {
    nlohmann::json list = nlohmann::json::array();
    for (const DatError& error : errors) {
        // A line number of 0 is written as null, so that it is not taken for a place in the file.
        list.push_back({{"file", error.path},
                        {"line", error.line ? nlohmann::json(error.line) : nullptr},
                        {"reason", error.what}});
    }
    return list;
}

nlohmann::json dat_library_json(const std::string& folder, const DatLibrary& library) {
    nlohmann::json dats = nlohmann::json::array();
    for (const DatFile& dat : library.dats()) {
        nlohmann::json unread = nlohmann::json::array();
        for (const DatUnread& rom : dat.unread)
            unread.push_back({{"line", rom.line}, {"reason", rom.what}});
        // "entries_not_read" comes from its own counter and not from the length of "not_read", so
        // the two need not be equal.
        dats.push_back({{"file", dat.path},
                        {"name", dat.name},
                        {"version", dat.version},
                        {"entries", dat.entries.size()},
                        {"consoles", dat_console_names(dat.consoles)},
                        {"verifies_anything", verifies_anything(dat)},
                        {"entries_not_read", dat.unread_count},
                        {"not_read", unread}});
    }
    // DATs that could not be read are listed apart from the loaded ones, so one bad file does not
    // hide the rest.
    return {{"folder", folder.empty() ? nlohmann::json(nullptr) : nlohmann::json(folder)},
            {"dats", dats},
            {"unreadable", dat_errors_json(library.errors())}};
}

namespace {

// "agreed" is derived from the unsettled bytes: 3 reads with 0 unsettled give true, 3 reads with 5
// unsettled give false. Null means that no reads were recorded.
nlohmann::json reads_json(const SaveMemoryRecord& record) {
    if (!record.reads)
        return nullptr;
    return {{"count", record.reads->reads},
            {"agreed", record.reads->unsettled_bytes == 0},
            {"unsettled_bytes", record.reads->unsettled_bytes}};
}

// Serves both reports: it is "version" after a read and "backup" after a write.
nlohmann::json version_json(const SaveMemoryRecord& record) {
    if (!record.version)
        return nullptr;
    return {{"id", record.version->id},
            {"sha1", record.version->sha1},
            {"source", record.version->source},
            {"unstable", record.version->unstable}};
}

}  // namespace

nlohmann::json save_read_json(const std::string& path, const SaveMemoryRecord& record) {
    // The first key is true when the record carries not_declared, whatever that holds. `path`
    // comes from the caller and shows only if the record has a file, so a run that wrote none does
    // not name one.
    nlohmann::json report = {{"header_declares_no_save_memory", record.not_declared.has_value()},
                             {"reads", reads_json(record)},
                             {"version", version_json(record)},
                             {"file", nullptr}};
    if (record.file) {
        report["file"] = {{"path", path},
                          {"size", record.file->size},
                          {"crc32", hex32(record.file->crc)},
                          {"layout", save_layout_name(record.file->layout)}};
    }
    return report;
}

nlohmann::json save_write_json(const SaveMemoryRecord& record) {
    // Every key is set before the stages below fill them, so a write that ended early still gives
    // the full set, with null for what was not reached. "other_game" begins as false instead, so
    // it is a boolean even when no games were compared.
    nlohmann::json report = {{"cartridge_game", nullptr},
                             {"save_game", nullptr},
                             {"other_game", false},
                             {"reads", reads_json(record)},
                             {"backup", version_json(record)},
                             {"layout", nullptr},
                             {"filled", nullptr},
                             {"bytes", nullptr},
                             {"crc32", nullptr},
                             {"sha1", nullptr},
                             {"read_back", nullptr}};
    if (record.games) {
        report["cartridge_game"] = record.games->cartridge;
        // An empty name leaves "save_game" null, although the cartridge's game is still reported.
        if (!record.games->save.empty())
            report["save_game"] = record.games->save;
        report["other_game"] = record.games->other_game;
    }
    if (record.file_layout) {
        // "filled" is reported only along with a layout; without one it stays null, whatever the
        // record holds.
        report["layout"] = save_layout_name(*record.file_layout);
        report["filled"] = record.filled;
    }
    if (record.written) {
        report["bytes"] = record.written->bytes;
        report["crc32"] = hex32(record.written->crc);
        report["sha1"] = record.written->sha1;
    }
    // "read_back" holds details only when a difference was recorded, so null alone does not show
    // that a read-back took place. "backup_written_back" needs both a recorded write-back and its
    // success; the presence test comes first so that an absent one is not read.
    if (record.differs) {
        report["read_back"] = {
            {"first_offset", record.differs->offset},
            {"differing_bytes", record.differs->count},
            {"backup_written_back", record.written_back && record.written_back->restored}};
    }
    return report;
}

}  // namespace kestrel::cli
