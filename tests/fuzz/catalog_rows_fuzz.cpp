// Fuzz target: a catalogue data file through the generator's row reader and both row
// checkers. Properties: the rows are the file's data lines split at tabs, in order; a row
// is either accepted or reported at its line; accepted sizes and keys survive being
// written out and read again; the generated table is plain ASCII.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/generator/diagnostics.h"
#include "catalog/generator/field_values.h"
#include "catalog/generator/md_table.h"
#include "catalog/generator/row_fields.h"
#include "catalog/generator/sms_table.h"
#include "catalog/generator/source_rows.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace kestrel::catalog_gen;

// The reader takes a path: the input goes into one in-memory file, rewritten per run.
std::string input_path(const std::uint8_t* data, std::size_t size) {
    // The descriptor is static, so one in-memory file serves every run in the process.
    static const int fd = memfd_create("catalog_rows", 0);
    KESTREL_FUZZ_CHECK(fd >= 0);
    // Emptying the file first keeps the tail of a longer earlier input from showing up after a
    // shorter one.
    KESTREL_FUZZ_CHECK(ftruncate(fd, 0) == 0);
    // Writing at an explicit offset leaves the descriptor's own position alone, so each run starts
    // at byte 0.
    KESTREL_FUZZ_CHECK(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    return "/proc/self/fd/" + std::to_string(fd);
}

// Splits at LF only and leaves any CR in place. A final LF adds no empty line: "a\n\nb\n" gives
// "a", "" and "b", and empty text gives no lines.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// Works out the expected rows from the raw text and walks them in step with the reader's rows;
// `next` is the first row not yet matched.
void check_rows(std::string_view text, const SourceFile& file) {
    const std::vector<std::string> lines = lines_of(text);
    KESTREL_FUZZ_CHECK(file.line_count == lines.size());
    std::size_t next = 0;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        std::string line = lines[index];
        // The byte order mark goes before the comment test, so a first line of mark plus "#" still
        // counts as a comment.
        if (index == 0 && line.rfind("\xEF\xBB\xBF", 0) == 0) {
            line.erase(0, 3);
        }
        // One CR at most is dropped, so a line holding only CR becomes empty and is skipped below.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        KESTREL_FUZZ_CHECK(next < file.rows.size());
        const SourceRow& row = file.rows[next++];
        KESTREL_FUZZ_CHECK(row.line == index + 1);
        KESTREL_FUZZ_CHECK(!row.fields.empty());
        std::string joined = row.fields[0];
        for (std::size_t field = 1; field < row.fields.size(); ++field) {
            joined += '\t' + row.fields[field];
        }
        // Rejoining alone would also accept a row left unsplit, so no field may hold a tab.
        // Together the two checks fix the split: "a\t\tb" must be "a", "" and "b".
        for (const std::string& field : row.fields) {
            KESTREL_FUZZ_CHECK(field.find('\t') == std::string::npos);
        }
        KESTREL_FUZZ_CHECK(joined == line);
    }
    KESTREL_FUZZ_CHECK(next == file.rows.size());
}

bool reported(const Diagnostics& diagnostics, const std::string& file, std::size_t line) {
    const std::string prefix = file + ":" + std::to_string(line) + ": ";
    return std::any_of(diagnostics.messages().begin(), diagnostics.messages().end(),
                       [&](const std::string& message) { return message.rfind(prefix, 0) == 0; });
}

void check_numbers(std::uint32_t size, std::uint32_t crc) {
    KESTREL_FUZZ_CHECK(parse_decimal(std::to_string(size)) == size);
    std::string literal = hex_literal(crc);
    KESTREL_FUZZ_CHECK(literal.back() == 'u');
    // The suffix belongs to the C++ literal, so it comes off before the digits go back through
    // parse_crc.
    literal.pop_back();
    KESTREL_FUZZ_CHECK(parse_crc(literal) == crc);
}

void check_plain_ascii(const std::string& source) {
    // Bytes from 0x80 up fail whether char is signed (negative, below 0x20) or unsigned (above
    // 0x7E). Tab and CR fail too.
    KESTREL_FUZZ_CHECK(std::all_of(source.begin(), source.end(),
                                   [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); }));
}

// Every source row is accepted, or reported at its own line, never both.
template <typename Row>
void check_outcome(const SourceFile& file, const std::vector<Row>& rows,
                   const Diagnostics& diagnostics, const std::string& path) {
    // Doubles as the count of matched rows and the index of the next one, which relies on accepted
    // rows keeping source order.
    std::size_t accepted = 0;
    for (const SourceRow& row : file.rows) {
        const bool in_table = accepted < rows.size() && rows[accepted].line == row.line;
        KESTREL_FUZZ_CHECK(in_table != reported(diagnostics, path, row.line));
        accepted += in_table ? 1 : 0;
    }
    // An accepted row that is out of order, repeated or from no source line stops the index there,
    // and the totals then differ.
    KESTREL_FUZZ_CHECK(accepted == rows.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = input_path(data, size);
    Diagnostics read_diagnostics(path);
    const SourceFile file = read_source_file(path, read_diagnostics);
    // Any bytes at all must be readable; complaints about content are expected only from the row
    // checkers.
    KESTREL_FUZZ_CHECK(read_diagnostics.ok());
    check_rows(std::string_view(reinterpret_cast<const char*>(data), size), file);

    Diagnostics md_diagnostics(path);
    const std::vector<MdRow> md_rows = read_md_rows(file, md_diagnostics);
    check_outcome(file, md_rows, md_diagnostics, path);
    for (const MdRow& row : md_rows) {
        check_numbers(row.size, row.key_crc);
    }
    check_plain_ascii(md_table_source(md_rows, "md_catalog.tsv"));

    // A fresh object is needed because both checkers report under the same path and line numbers,
    // so Mega Drive messages would pass for SMS ones.
    Diagnostics sms_diagnostics(path);
    const std::vector<SmsRow> sms_rows = read_sms_rows(file, sms_diagnostics);
    check_outcome(file, sms_rows, sms_diagnostics, path);
    std::set<std::string> names;
    for (const SmsRow& row : sms_rows) {
        check_numbers(row.size, row.key_crc);
        check_numbers(row.size, row.image_crc);
        // insert gives false for a name already present, so two accepted SMS rows may not share
        // one.
        KESTREL_FUZZ_CHECK(names.insert(row.name).second);
    }
    check_plain_ascii(sms_table_source(sms_rows, "sms_catalog.tsv"));
    return 0;
}
