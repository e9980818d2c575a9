/*
 * Words the results of commands as lines of text for a person, without printing anything itself.
 * Each public function returns complete lines in display order, and the helpers above them append
 * a section or build one phrase. Longer reports are assembled from shorter ones: a saved image's
 * lines are its path followed by the check lines, and an identification ends in a size line that
 * also says where the size came from. Catalogue and header text passes through converters on its
 * way into a line, and DAT text through printable().
 */
#include "cli/output/text_output.h"

#include "catalog/md_catalog.h"
#include "catalog/sms_catalog.h"
#include "cli/output/gbk_text.h"
#include "cli/save_layout_names.h"
#include "operations/dump/retroachievements_hash.h"
#include "operations/saves/save_memory_location.h"

namespace kestrel::cli {
namespace {

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The catalogue's text goes through gbk_to_utf8 before it joins a line. An entry without a second
// title holds an empty string, recognised by its first character, so `alt_title` must point to a
// string and not be null.
void add_md_entry(std::vector<std::string>& lines, const MdCatalogEntry& entry) {
    lines.push_back("Cartridge: " + gbk_to_utf8(entry.title));
    if (*entry.alt_title != '\0')
        lines.push_back("Also known as: " + gbk_to_utf8(entry.alt_title));
    lines.push_back("Year: " + gbk_to_utf8(entry.year));
    lines.push_back("Publisher: " + gbk_to_utf8(entry.publisher));
}

void add_sms_entry(std::vector<std::string>& lines, const SmsCatalogEntry& entry) {
    lines.push_back("Cartridge: " + ascii_only(entry.name));
    lines.push_back("Image CRC-32: " + hex32(entry.image_crc));
}

// An empty list becomes "not stated", which suits a region; a caller that needs other words for
// nothing has to test for it first, as dat_consoles_text() does. Two names give "Japan, Europe".
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "not stated" : text;
}

void add_md_header(std::vector<std::string>& lines, const MdHeader& header) {
    const std::string overseas = header_title(header.overseas_title);
    const std::string domestic = header_title(header.domestic_title);
    // The overseas title leads and the domestic one steps in when it is empty. If both are empty
    // the line still appears, with nothing after the colon.
    lines.push_back("Header title: " + (overseas.empty() ? domestic : overseas));
    // The second title gets a line only when it adds something: with the overseas title empty it
    // is already shown above, and equal titles would repeat.
    if (!overseas.empty() && !domestic.empty() && domestic != overseas)
        lines.push_back("Domestic title: " + domestic);
    lines.push_back("Serial: " + ascii_only(header.serial.c_str()));
    lines.push_back("Region: " + joined(md_region_names(header.regions)));
    if (header.year)
        lines.push_back("Year: " + std::to_string(*header.year));
    lines.push_back("Header checksum: " + hex16(header.checksum));
}

void add_sms_header(std::vector<std::string>& lines, const SmsHeader& header) {
    // The version is shown only along with a product code; without one, both are left out.
    if (header.product_code)
        lines.push_back("Product code: " + std::to_string(*header.product_code) + ", version " +
                        std::to_string(header.version));
    lines.push_back("Region: " + sms_region_name(header.region));
    if (header.rom_size)
        lines.push_back("Size in the header: " + size_text(*header.rom_size));
    lines.push_back("Header checksum: " + hex16(header.checksum));
}

// Where the size a header run found came from, and what the bus said of it.
std::string size_source_text(const RomSizeFinding& size) {
    std::string text;
    // Wording for the source comes first and the bus's verdict is appended below, so every source
    // can be combined with every verdict.
    switch (size.source) {
        case RomSizeSource::Header:
            text = "from the header";
            break;
        case RomSizeSource::SizeTable:
            text = "from the table of cartridges whose header states the wrong size";
            break;
        case RomSizeSource::PagingProbe:
            text = "from the paging probe";
            break;
        case RomSizeSource::FixedWindows:
            text = "from where the unpaged cartridge repeats";
            break;
        case RomSizeSource::CodemastersHeader:
            text = "from the Codemasters header";
            break;
        case RomSizeSource::ReachableLimit:
            text = "the first 4 MiB, all the dumper reaches";
            break;
    }
    switch (size.bus_check) {
        case SizeCheck::Confirms:
            return text + ", confirmed on the bus";
        case SizeCheck::Contradicts:
            // Which side disagrees depends on the source. A size taken from the header or the
            // table is contradicted by the bus; for the other sources it is the header that is
            // said to state something else.
            return text +
                   (size.source == RomSizeSource::Header || size.source == RomSizeSource::SizeTable
                        ? ", though the bus shows another size"
                        : ", though the header says otherwise");
        case SizeCheck::ReadFailed:
            return text + ", the bus could not be read";
        case SizeCheck::Inconclusive:
            break;
    }
    return text;
}

// "512 KiB" for whole KiB, else the bytes, as DAT listings give sizes.
std::string dat_size_text(std::uint64_t bytes) {
    // Zero is a multiple of 1024 and reads "0 KiB"; 524288 reads "512 KiB" and 1000 reads "1000
    // bytes".
    return bytes % 1024 == 0 ? std::to_string(bytes / 1024) + " KiB"
                             : std::to_string(bytes) + " bytes";
}

// Only a serial that was found goes on to list games. One that is absent or shared gives a single
// line and returns, so candidates are not shown for a serial that names no game.
void add_dat_serial(std::vector<std::string>& lines, const DatSerialLooked& looked) {
    switch (looked.result) {
        case DatSerialResult::NotListed:
            lines.push_back("DAT: no entry has the serial " + printable(looked.serial));
            return;
        case DatSerialResult::Shared:
            lines.push_back("DAT: the serial " + printable(looked.serial) + " is shared by " +
                            std::to_string(looked.entries) +
                            " entries and names no game; it is not used");
            return;
        case DatSerialResult::Found:
            break;
    }
    // One line per candidate, in the order they arrive in, so the order set by the lookup is what
    // the reader sees.
    for (const DatCandidate& candidate : looked.candidates) {
        lines.push_back("DAT: " + printable(candidate.game) + ", " + dat_size_text(candidate.size) +
                        " (" + printable(candidate.dat_name) + " " +
                        printable(candidate.dat_version) + ")");
    }
    // Versions left out of the candidate list are only counted, so the reader knows that the list
    // is not complete.
    if (looked.others > 0) {
        lines.push_back("DAT: and " + std::to_string(looked.others) +
                        (looked.others == 1 ? " pre-release or re-release version"
                                            : " pre-release or re-release versions"));
    }
}

// The size the DATs' serial entries agree on, and what the bus said of it.
std::string dat_size_source(const DatSerialLooked& looked) {
    // A size from the bus takes precedence over the verdict below, and the DAT's own figure is
    // given beside it so that both can be compared. With no DAT size, the figure would read as
    // zero.
    if (looked.bus_size)
        return "from the bus; the DAT says " + size_text(looked.dat_size.value_or(0));
    switch (looked.bus_check) {
        case SizeCheck::Confirms:
            return "from the DAT, confirmed on the bus";
        case SizeCheck::ReadFailed:
            return "from the DAT, the bus could not be read";
        // A contradiction adds no words here; the line then names the DAT alone as the source.
        case SizeCheck::Contradicts:
        case SizeCheck::Inconclusive:
            break;
    }
    return "from the DAT";
}

// Names the source of the size by testing the candidates in a fixed order: catalogue, mapper, DAT
// serial, then the console's header. The first that applies is credited, so changing the order
// changes what the user is told even though the size stays the same.
std::string rom_size_line(const Identification& found) {
    if (!found.rom_size)
        return "ROM size: unknown, give it with --size";
    std::string line = "ROM size: " + size_text(*found.rom_size);
    if (found.catalog_index)
        return line + ", from the catalogue";
    // The mapper's finding is credited only if it is the size actually reported. When another size
    // was chosen, the tests below look for its source.
    if (found.mapper_size.size && found.rom_size == found.mapper_size.size)
        return line + ", " + size_source_text(found.mapper_size);
    // Stands before the headers because both can be present at once: a cartridge with a readable
    // header may still have had its size taken from the DAT.
    if (found.dat_serial && found.dat_serial->rom_size)
        return line + ", " + dat_size_source(*found.dat_serial);
    if (found.md_header)
        return line + ", " + size_source_text(found.md_header->size);
    if (found.sms_header)
        return line + ", " + size_source_text(found.sms_header->size);
    // No known source applies, so the size stands alone.
    return line;
}

// Handles the empty list itself, since joined() would turn it into "for not stated".
std::string dat_consoles_text(DatConsoles consoles) {
    const std::vector<std::string> names = dat_console_names(consoles);
    return names.empty() ? "for no console" : "for " + joined(names);
}

// How many unread ROMs of a DAT the listing names; the JSON carries all that were kept.
constexpr std::size_t kUnreadNamed = 3;

// "3 entries not read: line 120: ...; line 131: ...; line 140: ...", with "; ..." when
// there are more.
std::string unread_line(const DatFile& dat) {
    // The count and the list are separate: `unread_count` covers all the entries skipped, while
    // `unread` may hold fewer of them. The heading therefore uses the count, and the loop stops at
    // whichever ends first, the kept list or the naming limit.
    std::string line = std::to_string(dat.unread_count) +
                       (dat.unread_count == 1 ? " entry" : " entries") + " not read: ";
    for (std::size_t i = 0; i < dat.unread.size() && i < kUnreadNamed; ++i) {
        line += (i ? "; line " : "line ") + std::to_string(dat.unread[i].line) + ": " +
                printable(dat.unread[i].what);
    }
    // With 5 unread entries, three are named and "; ..." follows; with exactly 3 the line ends
    // after the third.
    return dat.unread_count > kUnreadNamed ? line + "; ..." : line;
}

// Meant for a DAT that verifies_anything() has turned down. It then separates the two reasons: no
// usable entry at all, or entries that are all marked as bad or missing dumps.
std::string verifies_nothing_text(const DatFile& dat) {
    return dat.entries.empty() ? ", verifies nothing: no entry has a size and a CRC-32"
                               : ", verifies nothing: every entry is a bad or missing dump";
}

}  // namespace

// These are noun phrases, made to follow "Vouched for by: ". Nothing is the fallback and also says
// that the image was read just once.
std::string witness_text(DumpWitness witness) {
    switch (witness) {
        case DumpWitness::Dat:
            return "a DAT";
        case DumpWitness::CatalogImageCrc:
            return "the catalogue's image CRC-32";
        case DumpWitness::InternalChecksum:
            return "the header's checksum";
        case DumpWitness::SecondRead:
            return "a second read that matched";
        case DumpWitness::Nothing:
            break;
    }
    return "nothing, read once";
}

std::vector<std::string> dat_error_lines(const std::vector<DatError>& errors) {
    std::vector<std::string> lines;
    for (const DatError& error : errors) {
        lines.push_back(printable(error.path) +
                        (error.line ? ":" + std::to_string(error.line) : "") + ": " +
                        printable(error.what));
    }
    return lines;
}

std::vector<std::string> dat_library_lines(const std::string& folder, const DatLibrary& library) {
    std::vector<std::string> lines = {"DAT folder: " + (folder.empty() ? "none" : folder)};
    for (const DatFile& dat : library.dats()) {
        // The number of entries is of those that were read; skipped ones are not in it and get the
        // indented line below.
        lines.push_back("DAT: " + printable(dat.path) + "  " + quoted(printable(dat.name)) +
                        " version " + quoted(printable(dat.version)) + ", " +
                        std::to_string(dat.entries.size()) +
                        (dat.entries.size() == 1 ? " entry" : " entries") + ", " +
                        dat_consoles_text(dat.consoles) +
                        (verifies_anything(dat) ? "" : verifies_nothing_text(dat)));
        if (dat.unread_count > 0)
            lines.push_back("  " + unread_line(dat));
    }
    // Unreadable files come after the DATs that loaded and are reported even when none did, so a
    // faulty file is not mistaken for a missing one.
    for (const std::string& line : dat_error_lines(library.errors()))
        lines.push_back("Not read: " + line);
    // Said only when there is neither a DAT nor an error, that is, when the list would otherwise
    // end after the folder line.
    if (library.dats().empty() && library.errors().empty())
        lines.emplace_back("No DATs");
    return lines;
}

// Gives the exact byte count first and a rounded unit only when it is exact too: 524288 reads
// "524288 bytes (512 KiB)", and 1000 stays "1000 bytes".
std::string size_text(std::uint32_t bytes) {
    std::string text = std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    // MiB has to be tested before KiB, because every whole MiB is also a whole number of KiB. A
    // size of 1.5 MiB fails this test and reads "1536 KiB".
    if (bytes % (1024 * 1024) == 0)
        return text + " (" + std::to_string(bytes / (1024 * 1024)) + " MiB)";
    if (bytes % 1024 == 0)
        return text + " (" + std::to_string(bytes / 1024) + " KiB)";
    return text;
}

std::vector<std::string> drive_lines(const std::vector<DumperDrive>& drives) {
    std::vector<std::string> lines;
    for (const DumperDrive& drive : drives) {
        std::string line = std::string(1, drive.letter) + ":";
        // A drive without a mount point keeps its letter, label and firmware, and the gap closes
        // up.
        if (!drive.mount_point.empty())
            line += "  " + drive.mount_point;
        line += "  label " + quoted(drive.label) + "  firmware " + quoted(drive.firmware_id);
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> device_lines(const DeviceInformation& device) {
    return {"Dumper: " + quoted(device.label), "Firmware: " + quoted(device.firmware_id)};
}

// `declared` is the ROM size from the header and is quoted in both texts. The second text serves
// every value other than RomPast4MiB, so a new kind of unreachable part would need its own branch.
std::string unreachable_line(MdUnreachable part, std::uint32_t declared) {
    if (part == MdUnreachable::RomPast4MiB)
        return "Not reached: the header declares a ROM of " + size_text(declared) +
               "; past 4 MiB a cartridge pages its banks through 0xA130F3-0xA130FF, which the "
               "dumper is not known to reach, so a dump holds the first 4 MiB alone and is "
               "incomplete";
    return "Not reached: the header declares save memory among the addresses of its " +
           size_text(declared) +
           " ROM, switched at 0xA130F1, which the dumper is not known to reach; a dump holds "
           "what shows at power-on, and sram read cannot reach the save";
}

// `console` must be the one the cartridge was identified as: the catalogue index has no console of
// its own, and the same number points to a different game in the other table.
std::vector<std::string> identification_lines(Console console, const Identification& found) {
    std::vector<std::string> lines;
    if (!found.catalog_index)
        lines.push_back("Cartridge: not in the catalogue");
    else if (console == Console::MD)
        add_md_entry(lines, md_catalog[*found.catalog_index]);
    else
        add_sms_entry(lines, sms_catalog[*found.catalog_index]);
    // An empty `looks_like` compares unequal to a console, so no hint appears unless one was
    // found.
    if (found.looks_like == Console::SMS)
        lines.push_back("Cartridge: looks like a Master System cartridge; try --console sms");
    // Sega is the usual mapper and goes unmentioned; only a different one gets a line.
    if (found.sms_mapper != SmsMapper::Sega)
        lines.push_back(std::string("Mapper: ") + sms_mapper_name(found.sms_mapper));
    if (found.md_header)
        add_md_header(lines, found.md_header->header);
    // The warning follows the header's own lines, whose declared size it refers to. A header with
    // no size gives 0 here.
    if (found.md_header && found.md_header->unreachable)
        lines.push_back(unreachable_line(*found.md_header->unreachable,
                                         found.md_header->header.rom_size.value_or(0)));
    // The two doubts about a header exclude each other: a header that changed between reads is
    // reported as such, even if its serial is garbled too. The title and serial are still listed
    // above; this line tells the reader that they were not relied on.
    if (found.md_header && found.md_header->unsettled)
        lines.push_back(
            "Header: read differently a second time (dirty contacts?); its title, "
            "serial and size are not used");
    else if (found.md_header && found.md_header->garbled_serial)
        lines.push_back(
            "Header: its serial holds characters no serial has (dirty contacts?); its title, "
            "serial and size are not used");
    if (found.sms_header)
        add_sms_header(lines, found.sms_header->header);
    if (found.dat_serial)
        add_dat_serial(lines, *found.dat_serial);
    lines.push_back("Key CRC-32: " + hex32(found.key_crc));
    // Comes last because it draws on the catalogue, mapper, DAT and header findings that the lines
    // above have introduced.
    lines.push_back(rom_size_line(found));
    return lines;
}

std::vector<std::string> saved_image_lines(const SavedImage& image) {
    // For an image inside an archive the entry's name follows the archive's path, set off by a
    // single angle mark (U+203A).
    std::vector<std::string> lines = {"Saved: " + image.path +
                                      (image.entry.empty() ? "" : " \u203a " + image.entry)};
    // The lines can be moved out because the vector is a temporary that lives until the loop ends
    // and is used by nobody else.
    for (std::string& line : image_check_lines(image))
        lines.push_back(std::move(line));
    return lines;
}

// The size and hashes are always present. The lines after them appear only when the matching check
// was made, so a missing line means "not checked" and not "failed". The closing line names what
// vouches for the image.
std::vector<std::string> image_check_lines(const SavedImage& image) {
    std::vector<std::string> lines = {
        "Size: " + size_text(image.size),
        "CRC-32: " + hex32(image.hashes.crc32),
        "MD5: " + image.hashes.md5,
        "SHA-1: " + image.hashes.sha1,
        "SHA-256: " + image.hashes.sha256,
        "RetroAchievements hash: " + retroachievements_hash(image.hashes)};
    if (const std::optional<DatVerified>& dat = image.verified)
        lines.push_back("Verified: " + printable(dat->game) + " (" + printable(dat->dat_name) +
                        " " + printable(dat->dat_version) + ", " + dat_hash_text(dat->hash) + ")");
    // Agreement in CRC-32 alone is not enough to name a game: the stronger hash differs, so each
    // such entry is reported as a near miss, with the hash that decided.
    for (const DatConflictFound& conflict : image.conflicts)
        lines.push_back("CRC-32 matches " + printable(conflict.game) + " (" +
                        printable(conflict.dat_name) + " " + printable(conflict.dat_version) +
                        "), but " + dat_hash_text(conflict.hash) +
                        " differs: not that game's known-good dump");
    // The order of the tests matters: `stated` has meaning only with a header, so its absence is
    // handled before any branch prints it. The last branch covers an image too short to be summed,
    // which is neither a match nor a mismatch.
    if (const std::optional<ChecksumChecked>& sum = image.checksum) {
        if (!sum->header)
            lines.emplace_back("Internal checksum: no header to check");
        else if (sum->result == ChecksumCheck::Matches)
            lines.push_back("Internal checksum: " + hex16(sum->stated) + ", matches");
        else if (sum->result == ChecksumCheck::Differs)
            lines.push_back("Internal checksum: the header says " + hex16(sum->stated) +
                            ", the image sums to " + hex16(sum->computed.value_or(0)));
        else
            lines.push_back("Internal checksum: " + hex16(sum->stated) +
                            " cannot be checked, the image ends before the bytes it covers");
    }
    // Shown whether it agrees or not, provided the catalogue gave a value to compare with.
    if (image.catalog_crc)
        lines.push_back("Catalogue image CRC-32: " + hex32(*image.catalog_crc) +
                        (image.catalog_crc_matches ? ", matches" : ", differs"));
    if (image.not_the_serials_game)
        lines.push_back("Info named " + printable(*image.not_the_serials_game) +
                        " from its serial, but this image is not that game's known-good dump");
    lines.push_back("Vouched for by: " + witness_text(image.witness));
    return lines;
}

// No unsettled bytes means that two reads agreed: 2 reads give "2, the last equal to an earlier
// one". With 3 reads and 5 unsettled bytes it reads "3, never two equal: 5 bytes differ among
// them", and the note about the unstable mark follows.
std::string save_reads_text(const SaveReadsCompared& reads) {
    if (reads.unsettled_bytes == 0)
        return std::to_string(reads.reads) + ", the last equal to an earlier one";
    return std::to_string(reads.reads) +
           ", never two equal: " + std::to_string(reads.unsettled_bytes) +
           (reads.unsettled_bytes == 1 ? " byte differs" : " bytes differ") +
           " among them (the save is kept marked unstable)";
}

// `path` comes from the caller and is printed only if the record shows that a file was written.
// Each section stands for an event that occurred, so an operation that stopped early still yields
// the lines it got to.
std::vector<std::string> save_read_lines(const std::string& path, const SaveMemoryRecord& record) {
    std::vector<std::string> lines;
    if (record.not_declared)
        lines.push_back("Header: declares no save memory; --ram-size gives " +
                        std::to_string(record.not_declared->settings_bytes) + " bytes at " +
                        hex32(kMdDefaultSaveStart));
    if (record.reads)
        lines.push_back("Reads: " + save_reads_text(*record.reads));
    // The version is independent of the file below: a save can be in the vault although no save
    // file was written, and the reverse.
    if (record.version) {
        lines.push_back("Version: " + record.version->id +
                        (record.version->unstable ? " (unstable)" : ""));
        lines.push_back("SHA-1: " + record.version->sha1);
    }
    if (record.file) {
        lines.push_back("Saved: " + path);
        lines.push_back("Size: " + size_text(record.file->size));
        lines.push_back("File CRC-32: " + hex32(record.file->crc));
        lines.push_back("Layout: " + save_layout_name(record.file->layout));
    }
    return lines;
}

// Follows the order of a write: whose cartridge it is, what was on it and where that was kept, how
// the file was understood, then what was written. After a failure the later lines are missing, but
// the version holding the old save is still named.
std::vector<std::string> save_write_lines(const SaveMemoryRecord& record) {
    std::vector<std::string> lines;
    if (record.games) {
        lines.push_back("Cartridge: " + save_game_name(record.games->cartridge));
        // A save whose game is not known gets no line, whereas a cartridge without a name is
        // called an unknown game.
        if (!record.games->save.empty())
            lines.push_back("Save of: " + save_game_name(record.games->save) +
                            (record.games->other_game ? " (another game, as --force-other-game "
                                                        "allowed)"
                                                      : ""));
    }
    if (record.reads)
        lines.push_back("Reads of the cartridge's save: " + save_reads_text(*record.reads));
    if (record.version)
        lines.push_back("Cartridge's save kept as version: " + record.version->id + " (SHA-1 " +
                        record.version->sha1 + ")");
    if (record.file_layout)
        lines.push_back("File read as: " + save_layout_name(*record.file_layout));
    // Zero means the file needed no filling, so the line is left out.
    if (record.filled != 0)
        lines.push_back("Filled: " + std::to_string(record.filled) +
                        " bytes of 0xFF after the file's end");
    // Set only after the read-back matched, which is why the text may say so; a differing
    // read-back is recorded in another member and prints nothing here.
    if (record.written) {
        lines.push_back("Written: " + size_text(record.written->bytes) + ", read back equal");
        lines.push_back("CRC-32: " + hex32(record.written->crc));
        lines.push_back("SHA-1: " + record.written->sha1);
    }
    return lines;
}

}  // namespace kestrel::cli
