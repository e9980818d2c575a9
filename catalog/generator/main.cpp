// kestrel_catalog_gen: turns a catalogue data file into the C++ source of its constant table.
//
//   kestrel_catalog_gen md|sms <data file> <output .cpp>
//
// Every problem in the data file is printed as "<file>:<line>: <what>" and fails the run with
// exit code 1; the output file is then left untouched.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "catalog/generator/diagnostics.h"
#include "catalog/generator/md_table.h"
#include "catalog/generator/sms_table.h"
#include "catalog/generator/source_rows.h"

namespace {

using namespace kestrel::catalog_gen;

std::string file_name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The table source, or an empty text when `diagnostics` holds errors.
std::string table_source(const std::string& kind, const std::string& data_path,
                         Diagnostics& diagnostics) {
    const SourceFile file = read_source_file(data_path, diagnostics);
    if (!diagnostics.ok()) {
        return {};
    }
    if (file.rows.empty()) {
        diagnostics.error(file.line_count == 0 ? 1 : file.line_count, "the file holds no rows");
        return {};
    }
    const std::string name = file_name_of(data_path);
    if (kind == "md") {
        const auto rows = read_md_rows(file, diagnostics);
        return diagnostics.ok() ? md_table_source(rows, name) : std::string();
    }
    const auto rows = read_sms_rows(file, diagnostics);
    return diagnostics.ok() ? sms_table_source(rows, name) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::string(argv[1]) != "md" && std::string(argv[1]) != "sms")) {
        std::cerr << "usage: kestrel_catalog_gen md|sms <data file> <output .cpp>\n";
        return 2;
    }
    const std::string data_path = argv[2];
    const std::string output_path = argv[3];

    Diagnostics diagnostics(data_path);
    const std::string source = table_source(argv[1], data_path, diagnostics);
    if (!diagnostics.ok()) {
        for (const std::string& message : diagnostics.messages()) {
            std::cerr << message << '\n';
        }
        return 1;
    }

    std::ofstream out(output_path, std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
        std::cerr << output_path << ": cannot write the table\n";
        std::remove(output_path.c_str());
        return 1;
    }
    return 0;
}
