#include "catalog/generator/source_rows.h"

#include <fstream>
#include <string_view>

namespace kestrel::catalog_gen {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::vector<std::string> split_at_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

}  // namespace

SourceFile read_source_file(const std::string& path, Diagnostics& diagnostics) {
    SourceFile file;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diagnostics.error(0, "cannot open the file");
        return file;
    }
    std::string line;
    while (std::getline(in, line)) {
        ++file.line_count;
        if (file.line_count == 1 && std::string_view(line).substr(0, 3) == kByteOrderMark) {
            line.erase(0, kByteOrderMark.size());
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        file.rows.push_back({file.line_count, split_at_tabs(line)});
    }
    if (in.bad()) {
        diagnostics.error(file.line_count, "read error");
    }
    return file;
}

}  // namespace kestrel::catalog_gen
