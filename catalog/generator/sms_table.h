#pragma once
// The Master System catalogue: checking its data rows and writing them out as the constant
// table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/generator/diagnostics.h"
#include "catalog/generator/source_rows.h"

namespace kestrel::catalog_gen {

// One checked Master System row.
struct SmsRow {
    std::size_t line;
    std::string name;
    std::uint32_t size;
    std::uint32_t key_crc;
    std::uint32_t image_crc;
};

// The rows of `file` that pass every check, names unique; the others are reported.
std::vector<SmsRow> read_sms_rows(const SourceFile& file, Diagnostics& diagnostics);

// C++ source defining sms_catalog and sms_catalog_count from `rows`; `data_name` names the
// data file in the source's comments.
std::string sms_table_source(const std::vector<SmsRow>& rows, std::string_view data_name);

}  // namespace kestrel::catalog_gen
