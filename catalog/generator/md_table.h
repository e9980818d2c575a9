#pragma once
// The Mega Drive catalogue: checking its data rows and writing them out as the constant table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/generator/diagnostics.h"
#include "catalog/generator/source_rows.h"

namespace kestrel::catalog_gen {

// One checked Mega Drive row; the texts are GBK bytes.
struct MdRow {
    std::size_t line;
    std::string title;
    std::string year;
    std::string publisher;
    std::string alt_title;
    std::uint32_t size;
    std::uint32_t key_crc;
};

// The rows of `file` that pass every check; the others are reported.
std::vector<MdRow> read_md_rows(const SourceFile& file, Diagnostics& diagnostics);

// C++ source defining md_catalog and md_catalog_count from `rows`; `data_name` names the data
// file in the source's comments.
std::string md_table_source(const std::vector<MdRow>& rows, std::string_view data_name);

}  // namespace kestrel::catalog_gen
