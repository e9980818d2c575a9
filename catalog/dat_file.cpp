#include "catalog/dat_file.h"

#include <fstream>
#include <iterator>

#include "catalog/dat_readers.h"

namespace kestrel {
namespace {

// Offset of the first character that is neither white space nor a UTF-8 byte order mark.
std::size_t first_content(const char* text, std::size_t length) {
    std::size_t at = 0;
    if (length >= 3 && std::string_view(text, 3) == "\xEF\xBB\xBF") {
        at = 3;
    }
    while (at < length &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
        ++at;
    }
    return at;
}

}  // namespace

DatParseResult parse_dat(const char* text, std::size_t length, const std::string& path) {
    const std::size_t start = first_content(text, length);
    if (start == length) {
        return DatError{path, 1, "the file is empty"};
    }
    DatParseResult result =
        text[start] == '<' ? parse_xml_dat(text, length, path) : parse_text_dat(text, length, path);
    if (auto* dat = std::get_if<DatFile>(&result)) {
        const std::string file_name = std::filesystem::u8path(path).filename().u8string();
        dat->consoles = dat_consoles(dat->name, dat->description, file_name);
    }
    return result;
}

DatParseResult read_dat_file(const std::filesystem::path& path) {
    const std::string name = path.u8string();
    std::ifstream file(path, std::ios::binary);
    std::string text;
    if (file) {
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (!file && !file.eof()) {
        return DatError{name, 0, "cannot read the file"};
    }
    return parse_dat(text.data(), text.size(), name);
}

}  // namespace kestrel
