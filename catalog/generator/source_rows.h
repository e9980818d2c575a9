#pragma once
// Splits a catalogue data file into numbered rows of tab-separated fields.

#include <cstddef>
#include <string>
#include <vector>

#include "catalog/generator/diagnostics.h"

namespace kestrel::catalog_gen {

// One data line of the file, split at tab characters.
struct SourceRow {
    std::size_t line;  // one-based line number in the file
    std::vector<std::string> fields;
};

// What a data file holds: its data rows and its number of lines.
struct SourceFile {
    std::vector<SourceRow> rows;
    std::size_t line_count = 0;
};

// Reads the rows of `path`, skipping comment lines ('#' first) and empty lines. A byte-order
// mark and Windows line ends are tolerated. Reports an unreadable file to `diagnostics`.
SourceFile read_source_file(const std::string& path, Diagnostics& diagnostics);

}  // namespace kestrel::catalog_gen
