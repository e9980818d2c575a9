#include "catalog/generator/row_fields.h"

#include <cstdio>

#include "catalog/generator/field_values.h"

namespace kestrel::catalog_gen {

bool has_field_count(const SourceRow& row, std::size_t count, Diagnostics& diagnostics) {
    if (row.fields.size() == count) {
        return true;
    }
    diagnostics.error(row.line, "expected " + std::to_string(count) +
                                    " tab-separated fields, found " +
                                    std::to_string(row.fields.size()));
    return false;
}

std::optional<std::uint32_t> decimal_field(const SourceRow& row, std::size_t index,
                                           const char* name, Diagnostics& diagnostics) {
    const auto value = parse_decimal(row.fields[index]);
    if (!value) {
        diagnostics.error(row.line, std::string(name) + " \"" + row.fields[index] +
                                        "\" is not a decimal number below 2^32");
    }
    return value;
}

std::optional<std::uint32_t> crc_field(const SourceRow& row, std::size_t index, const char* name,
                                       Diagnostics& diagnostics) {
    const auto value = parse_crc(row.fields[index]);
    if (!value) {
        diagnostics.error(row.line, std::string(name) + " \"" + row.fields[index] +
                                        "\" is not 0x followed by 1 to 8 hex digits");
    }
    return value;
}

std::optional<std::string> required_text(const SourceRow& row, std::size_t index, const char* name,
                                         Diagnostics& diagnostics) {
    if (row.fields[index].empty()) {
        diagnostics.error(row.line, std::string(name) + " is empty");
        return std::nullopt;
    }
    return row.fields[index];
}

std::string hex_literal(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08xu", static_cast<unsigned>(value));
    return text;
}

}  // namespace kestrel::catalog_gen
