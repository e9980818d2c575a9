#include "catalog/dat_file.h"

#include <algorithm>

#include "catalog/dat_bytes.h"
#include "catalog/dat_file_source.h"
#include "catalog/dat_readers.h"

namespace kestrel {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_blank(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// The mark is no part of either format: neither reader sees it.
DatParseResult read_dat(DatSource& source, const std::string& path) {
    DatBytes bytes(source);
    if (bytes.look(kByteOrderMark.size()) == kByteOrderMark) {
        bytes.skip(kByteOrderMark.size());
    }
    std::size_t line = 1;
    int c;
    while ((c = bytes.peek()) != -1 && is_blank(c)) {
        bytes.skip();
        line += c == '\n' || (c == '\r' && bytes.peek() != '\n');
    }
    DatParseResult result = DatError{path, 1, "the file is empty"};
    if (c == '<') {
        result = read_xml_dat(bytes, line, path);
    } else if (c != -1) {
        result = read_text_dat(bytes, line, path);
    }
    // A file that could not be read to its end is not judged by the part read.
    if (auto failure = source.failure()) {
        return DatError{path, 0, *failure};
    }
    if (auto* dat = std::get_if<DatFile>(&result)) {
        const std::string file_name = std::filesystem::u8path(path).filename().u8string();
        dat->consoles = dat_consoles(dat->name, dat->description, file_name);
    }
    return result;
}

void add_unread(DatFile& dat, std::size_t line, std::string what) {
    ++dat.unread_count;
    if (dat.unread.size() < kDatUnreadKept) {
        dat.unread.push_back(DatUnread{line, std::move(what)});
    }
}

bool verifies_anything(const DatFile& dat) {
    return std::any_of(dat.entries.begin(), dat.entries.end(),
                       [](const DatEntry& entry) { return entry.verifies; });
}

DatParseResult parse_dat(const char* text, std::size_t length, const std::string& path) {
    DatTextSource source(std::string_view(text, length), kDatTextPiece);
    return read_dat(source, path);
}

DatParseResult read_dat_file(const std::filesystem::path& path) {
    const std::string name = path.u8string();
    auto opened = open_dat_file(path);
    if (auto* refused = std::get_if<std::string>(&opened)) {
        return DatError{name, 0, std::move(*refused)};
    }
    return read_dat(*std::get<std::unique_ptr<DatSource>>(opened), name);
}

}  // namespace kestrel
