#include "catalog/dat_file.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>

#include "catalog/dat_readers.h"

namespace kestrel {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Why `path` is not read, or nothing when it is a regular file of an acceptable size
// (then in `size`).
std::optional<std::string> refusal(const std::filesystem::path& path, std::uintmax_t& size) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) {
        return "cannot read the file: " + error.message();
    }
    switch (status.type()) {
        case std::filesystem::file_type::regular:
            break;
        case std::filesystem::file_type::directory:
            return std::string("a folder, not a DAT file");
        case std::filesystem::file_type::fifo:
            return std::string("a FIFO, not a DAT file");
        case std::filesystem::file_type::character:
        case std::filesystem::file_type::block:
            return std::string("a device, not a DAT file");
        default:
            return std::string("not a regular file");
    }
    size = std::filesystem::file_size(path, error);
    if (error) {
        return "cannot read the file: " + error.message();
    }
    if (size > kMaxDatFileBytes) {
        return std::to_string(size) + " bytes, more than the " +
               std::to_string(kMaxDatFileBytes >> 20) + " MiB a DAT file may have";
    }
    return std::nullopt;
}

}  // namespace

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

namespace {

// parse_dat, on a text that is `own`'s when given: an XML text is then parsed in place.
DatParseResult parse_dat_text(const char* text, std::size_t length, const std::string& path,
                              std::string* own) {
    // The mark is no part of either format: skipped here, both readers never see it.
    const bool marked =
        std::string_view(text, length).substr(0, kByteOrderMark.size()) == kByteOrderMark;
    if (marked) {
        text += kByteOrderMark.size();
        length -= kByteOrderMark.size();
    }
    const char* start = std::find_if_not(text, text + length, is_blank);
    if (start == text + length) {
        return DatError{path, 1, "the file is empty"};
    }
    DatParseResult result = DatError{};
    if (*start != '<') {
        result = parse_text_dat(text, length, path);
    } else if (own) {
        if (marked) {
            own->erase(0, kByteOrderMark.size());
        }
        result = parse_xml_dat_in_place(*own, path);
    } else {
        result = parse_xml_dat(text, length, path);
    }
    if (auto* dat = std::get_if<DatFile>(&result)) {
        const std::string file_name = std::filesystem::u8path(path).filename().u8string();
        dat->consoles = dat_consoles(dat->name, dat->description, file_name);
    }
    return result;
}

}  // namespace

DatParseResult parse_dat(const char* text, std::size_t length, const std::string& path) {
    return parse_dat_text(text, length, path, nullptr);
}

DatParseResult read_dat_file(const std::filesystem::path& path) {
    const std::string name = path.u8string();
    std::uintmax_t size = 0;
    if (auto reason = refusal(path, size)) {
        return DatError{name, 0, *reason};
    }
    std::ifstream file(path, std::ios::binary);
    // One byte more than the file had: a file that grew since is noticed, never read
    // without bound.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    if (file) {
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
    }
    if (!file && !file.eof()) {
        return DatError{name, 0, "cannot read the file"};
    }
    if (static_cast<std::uintmax_t>(file.gcount()) > size) {
        return DatError{name, 0, "the file changed while it was read"};
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    return parse_dat_text(text.data(), text.size(), name, &text);
}

}  // namespace kestrel
