/*
 * Spells enumerators, numbers and header fields as the fixed words the reports use. The functions
 * keep no state and depend on their argument alone. Most of the switches have no default: one
 * enumerator breaks out to the return at the end, which also catches a value outside the
 * enumeration, so every call yields some text. Several of the words are machine names in JSON, so
 * changing one changes what a program reading the output sees.
 */
#include "cli/output/report_values.h"

#include <cstdio>

#include "cartridge/md_text.h"
#include "cli/output/gbk_text.h"

namespace kestrel::cli {

// The buffer fits exactly: two characters for "0x", eight digits and the terminating NUL. Leading
// zeros are kept, so 0x1f is written "0x0000001f".
std::string hex32(std::uint32_t value) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

std::string save_game_name(const std::string& name) {
    return name.empty() ? "an unknown game (no header)" : name;
}

// Seven characters hold "0x", four digits and the NUL; 0x2b is written "0x002b".
std::string hex16(std::uint16_t value) {
    char text[7];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value));
    return text;
}

// Anything other than MD is spelled "sms", so a further console would need its own case here.
const char* console_name(Console console) {
    return console == Console::MD ? "md" : "sms";
}

// The conversion is tried on the whole title and yields nothing when it fails; only then is the
// title reduced to ASCII, so a title is never part converted and part replaced.
std::string header_title(const std::string& raw) {
    if (std::optional<std::string> utf8 = md_text_to_utf8(raw))
        return *utf8;
    return ascii_only(raw.c_str());
}

// The order is fixed as Japan, Americas, Europe, whatever the order in the header. A header naming
// Japan and Europe gives two names, and one naming none gives an empty list that the caller has to
// word.
std::vector<std::string> md_region_names(const MdRegions& regions) {
    std::vector<std::string> names;
    if (regions.japan)
        names.emplace_back("Japan");
    if (regions.americas)
        names.emplace_back("Americas");
    if (regions.europe)
        names.emplace_back("Europe");
    return names;
}

// The name carries the system as well as the region, since the code tells Master System and Game
// Gear apart.
std::string sms_region_name(SmsRegion region) {
    switch (region) {
        case SmsRegion::SmsJapan:
            return "SMS Japan";
        case SmsRegion::SmsExport:
            return "SMS Export";
        case SmsRegion::GgJapan:
            return "GG Japan";
        case SmsRegion::GgExport:
            return "GG Export";
        case SmsRegion::GgInternational:
            return "GG International";
        case SmsRegion::Unknown:
            break;
    }
    return "not stated";
}

// Header is the fallback, so a source added to the enumeration without a case here would be
// reported as "header".
const char* size_source_name(RomSizeSource source) {
    switch (source) {
        case RomSizeSource::SizeTable:
            return "size_table";
        case RomSizeSource::PagingProbe:
            return "paging_probe";
        case RomSizeSource::FixedWindows:
            return "fixed_windows";
        case RomSizeSource::CodemastersHeader:
            return "codemasters_header";
        case RomSizeSource::ReachableLimit:
            return "reachable_limit";
        case RomSizeSource::Header:
            break;
    }
    return "header";
}

// A failed read is kept apart from an inconclusive check: the first says the bus gave no answer,
// the second that its answer settled nothing.
const char* bus_check_name(SizeCheck check) {
    switch (check) {
        case SizeCheck::Confirms:
            return "confirms";
        case SizeCheck::Contradicts:
            return "contradicts";
        case SizeCheck::ReadFailed:
            return "read_failed";
        case SizeCheck::Inconclusive:
            break;
    }
    return "inconclusive";
}

// "cannot_check" is a result of its own, so that an image whose sum could not be computed is not
// taken for one that differs.
const char* checksum_result_name(ChecksumCheck result) {
    switch (result) {
        case ChecksumCheck::Matches:
            return "matches";
        case ChecksumCheck::Differs:
            return "differs";
        case ChecksumCheck::CannotCheck:
            break;
    }
    return "cannot_check";
}

// Both is the fallback. "md" comes before "sms", so listings keep one order.
std::vector<std::string> dat_console_names(DatConsoles consoles) {
    switch (consoles) {
        case DatConsoles::MD:
            return {"md"};
        case DatConsoles::SMS:
            return {"sms"};
        case DatConsoles::None:
            return {};
        case DatConsoles::Both:
            break;
    }
    return {"md", "sms"};
}

// These are spellings for people, with hyphen and capitals, unlike the lower-case machine names
// above.
const char* dat_hash_text(DatHash hash) {
    switch (hash) {
        case DatHash::Md5:
            return "MD5";
        case DatHash::Sha1:
            return "SHA-1";
        case DatHash::Sha256:
            return "SHA-256";
        case DatHash::Crc32:
            break;
    }
    return "CRC-32";
}

// The texts are clauses without a final full stop, meant to follow a path or another lead-in.
// Those about archives separate an archive that cannot be opened, one with no image or too many,
// and an entry that is damaged or too large, since each calls for a different step by the user.
std::string file_failure_text(VerifyFailure failure) {
    switch (failure) {
        case VerifyFailure::Missing:
            return "no such file";
        case VerifyFailure::NotAFile:
            return "not a regular file";
        case VerifyFailure::TooLarge:
            return "larger than the console's address space, no cartridge image";
        case VerifyFailure::Empty:
            return "the file is empty";
        case VerifyFailure::OutOfMemory:
            return "not enough memory to read it";
        case VerifyFailure::FolderNotListed:
            return "the folder could not be searched whole";
        case VerifyFailure::ArchiveNotRead:
            return "not a zip or 7z archive that can be read: damaged, truncated or another kind";
        case VerifyFailure::NoImageInArchive:
            return "the archive holds no image file (.md, .gen, .bin or .sms)";
        case VerifyFailure::SeveralImagesInArchive:
            return "the archive holds more than one image file";
        case VerifyFailure::Encrypted:
            return "encrypted: Kestrel reads no password-protected archive";
        case VerifyFailure::EntryTooLarge:
            return "too large to be a cartridge image";
        case VerifyFailure::EntryBadCrc:
            return "the entry's bytes do not match the CRC-32 the archive lists: it is damaged";
        case VerifyFailure::EntryUnreadable:
            return "the entry could not be expanded whole: damaged, truncated, or compressed by "
                   "a method Kestrel does not read";
        case VerifyFailure::DictionaryTooLarge:
            return "its 7z coders ask more memory than any cartridge image needs (over 64 MiB)";
        // A plain read failure shares the general text at the end, as would a failure with no case
        // of its own.
        case VerifyFailure::ReadFailed:
            break;
    }
    return "the file could not be read";
}

}  // namespace kestrel::cli
