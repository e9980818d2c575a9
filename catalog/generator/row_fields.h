#pragma once
// Checked access to the fields of one data row; each failed check is reported with the row's
// line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "catalog/generator/diagnostics.h"
#include "catalog/generator/source_rows.h"

namespace kestrel::catalog_gen {

// True when `row` has exactly `count` fields.
bool has_field_count(const SourceRow& row, std::size_t count, Diagnostics& diagnostics);

// Field `index` as a decimal number, or none (reported under `name`).
std::optional<std::uint32_t> decimal_field(const SourceRow& row, std::size_t index,
                                           const char* name, Diagnostics& diagnostics);

// Field `index` as a "0x" checksum, or none (reported under `name`).
std::optional<std::uint32_t> crc_field(const SourceRow& row, std::size_t index, const char* name,
                                       Diagnostics& diagnostics);

// Field `index` when it is not empty, or none (reported under `name`).
std::optional<std::string> required_text(const SourceRow& row, std::size_t index, const char* name,
                                         Diagnostics& diagnostics);

// "0x" and eight lower-case hexadecimal digits, as a C++ unsigned literal.
std::string hex_literal(std::uint32_t value);

}  // namespace kestrel::catalog_gen
