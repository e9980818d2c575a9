// Fuzz target: DAT files in both formats, through parse_dat and each reader on its own.
// Properties: every entry's size and CRC-32 come back unchanged from a DAT written out
// for it in either format; digests are lower-case hexadecimal of their length; an error
// and every unread ROM name a line within the text (LF, CR LF or CR alone ending a line);
// only the first few unread ROMs are kept, all counted; read in pieces of a few bytes, the
// text gives what it gives read whole.

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>

#include "catalog/dat_file.h"
#include "catalog/dat_readers.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using kestrel::DatEntry;
using kestrel::DatError;
using kestrel::DatFile;
using kestrel::DatParseResult;

const std::string kPath = "fuzz.dat";

bool lower_hex(const std::string& text, std::size_t digits) {
    return text.empty() ||
           (text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            }));
}

// One game holding one ROM of this size and CRC, in each of the two formats.
std::string text_dat(const DatEntry& entry) {
    char rom[160];
    std::snprintf(rom, sizeof rom,
                  "game ( name \"g\" rom ( name \"r\" size %" PRIu64 " crc %08" PRIx32 " ) )\n",
                  entry.size, entry.crc);
    return "clrmamepro ( name \"n\" )\n" + std::string(rom);
}

std::string xml_dat(const DatEntry& entry) {
    char rom[160];
    std::snprintf(rom, sizeof rom, "<rom name=\"r\" size=\"%" PRIu64 "\" crc=\"%08" PRIx32 "\"/>",
                  entry.size, entry.crc);
    return "<?xml version=\"1.0\"?><datafile><header><name>n</name></header>"
           "<game name=\"g\">" +
           std::string(rom) + "</game></datafile>";
}

void check_round_trip(const std::string& written, const DatEntry& entry) {
    const DatParseResult again = kestrel::parse_dat(written.data(), written.size(), kPath);
    KESTREL_FUZZ_CHECK(std::holds_alternative<DatFile>(again));
    const DatFile& file = std::get<DatFile>(again);
    KESTREL_FUZZ_CHECK(file.entries.size() == 1);
    KESTREL_FUZZ_CHECK(file.entries[0].size == entry.size);
    KESTREL_FUZZ_CHECK(file.entries[0].crc == entry.crc);
}

std::size_t line_count(const std::uint8_t* data, std::size_t size) {
    std::size_t lines = 1;
    for (std::size_t at = 0; at < size; ++at) {
        lines += data[at] == '\n' || (data[at] == '\r' && (at + 1 == size || data[at + 1] != '\n'));
    }
    return lines;
}

void check(const DatParseResult& result, const std::uint8_t* data, std::size_t size) {
    const std::size_t lines = line_count(data, size);
    if (const auto* error = std::get_if<DatError>(&result)) {
        KESTREL_FUZZ_CHECK(error->path == kPath);
        KESTREL_FUZZ_CHECK(!error->what.empty());
        KESTREL_FUZZ_CHECK(error->line >= 1 && error->line <= lines);
        return;
    }
    const DatFile& file = std::get<DatFile>(result);
    KESTREL_FUZZ_CHECK(file.path == kPath);
    for (const DatEntry& entry : file.entries) {
        KESTREL_FUZZ_CHECK(lower_hex(entry.md5, 32));
        KESTREL_FUZZ_CHECK(lower_hex(entry.sha1, 40));
        KESTREL_FUZZ_CHECK(lower_hex(entry.sha256, 64));
    }
    KESTREL_FUZZ_CHECK(file.unread.size() <= kestrel::kDatUnreadKept);
    KESTREL_FUZZ_CHECK(file.unread.size() == std::min(file.unread_count, kestrel::kDatUnreadKept));
    for (const kestrel::DatUnread& rom : file.unread) {
        KESTREL_FUZZ_CHECK(rom.line >= 1 && rom.line <= lines);
        KESTREL_FUZZ_CHECK(!rom.what.empty());
    }
    // Written-out DATs are only made for the first few entries: the check is per entry.
    for (std::size_t i = 0; i < file.entries.size() && i < 4; ++i) {
        check_round_trip(text_dat(file.entries[i]), file.entries[i]);
        check_round_trip(xml_dat(file.entries[i]), file.entries[i]);
    }
}

// The same result, whatever the pieces the bytes came in.
void check_same(const DatParseResult& whole, const DatParseResult& pieces) {
    KESTREL_FUZZ_CHECK(whole.index() == pieces.index());
    if (const auto* error = std::get_if<DatError>(&whole)) {
        KESTREL_FUZZ_CHECK(error->line == std::get<DatError>(pieces).line);
        KESTREL_FUZZ_CHECK(error->what == std::get<DatError>(pieces).what);
        return;
    }
    const DatFile& a = std::get<DatFile>(whole);
    const DatFile& b = std::get<DatFile>(pieces);
    KESTREL_FUZZ_CHECK(a.name == b.name && a.version == b.version);
    KESTREL_FUZZ_CHECK(a.entries.size() == b.entries.size());
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        KESTREL_FUZZ_CHECK(a.entries[i].game == b.entries[i].game);
        KESTREL_FUZZ_CHECK(a.entries[i].crc == b.entries[i].crc);
        KESTREL_FUZZ_CHECK(a.entries[i].serial == b.entries[i].serial);
    }
    KESTREL_FUZZ_CHECK(a.unread_count == b.unread_count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const DatParseResult whole = kestrel::parse_dat(text, size, kPath);
    check(whole, data, size);
    kestrel::DatTextSource pieces(std::string_view(text, size), 7);
    check_same(whole, kestrel::read_dat(pieces, kPath));
    check(kestrel::parse_xml_dat(text, size, kPath), data, size);
    check(kestrel::parse_text_dat(text, size, kPath), data, size);
    return 0;
}
