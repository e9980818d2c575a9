// Logiqx XML: <datafile> with a <header> (name, description, version) and <game> or
// <machine> elements holding <rom name size crc md5 sha1 sha256 status> elements. pugixml
// parses it in memory without recursion; it never loads a DTD or anything else named by
// the file, and turns the character references and the predefined entities into UTF-8.

#include <algorithm>

#include <pugixml.hpp>

#include "catalog/dat_readers.h"
#include "catalog/dat_rom_text.h"

namespace kestrel {
namespace {

// The 1-based lines of byte offsets that come in increasing order, counted once over the
// text (LF, CR LF or a CR alone end a line).
class LineCounter {
  public:
    LineCounter(const char* text, std::size_t length) : text_(text), length_(length) {}

    std::size_t line_at(std::ptrdiff_t offset) {
        const std::size_t end =
            std::min(length_, static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)));
        if (end < at_) {
            at_ = 0;
            line_ = 1;
        }
        for (; at_ < end; ++at_) {
            line_ += text_[at_] == '\n' ||
                     (text_[at_] == '\r' && (at_ + 1 == length_ || text_[at_ + 1] != '\n'));
        }
        return line_;
    }

  private:
    const char* text_;
    std::size_t length_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

std::optional<std::string> optional_attribute(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? std::optional<std::string>(attribute.value()) : std::nullopt;
}

}  // namespace

DatParseResult parse_xml_dat(const char* text, std::size_t length, const std::string& path) {
    LineCounter lines(text, length);
    DatFile dat;
    dat.path = path;
    {
        // The document lives only while the entries are taken from it.
        pugi::xml_document document;
        const pugi::xml_parse_result parsed = document.load_buffer(text, length);
        if (!parsed) {
            return DatError{path, lines.line_at(parsed.offset),
                            std::string("bad XML: ") + parsed.description()};
        }
        const pugi::xml_node root = document.document_element();
        if (std::string_view(root.name()) != "datafile") {
            return DatError{path, lines.line_at(root.offset_debug()),
                            "not a DAT: the root element is <" +
                                std::string(root.name()).substr(0, 40) + ">, not <datafile>"};
        }
        const pugi::xml_node header = root.child("header");
        dat.name = header.child_value("name");
        dat.description = header.child_value("description");
        dat.version = header.child_value("version");
        for (const pugi::xml_node game : root.children()) {
            const std::string_view kind = game.name();
            if (kind != "game" && kind != "machine") {
                continue;
            }
            const std::string game_name = game.attribute("name").value();
            for (const pugi::xml_node rom : game.children("rom")) {
                DatRomText fields;
                fields.name = rom.attribute("name").value();
                fields.size = optional_attribute(rom, "size");
                fields.crc = optional_attribute(rom, "crc");
                fields.md5 = rom.attribute("md5").value();
                fields.sha1 = rom.attribute("sha1").value();
                fields.sha256 = rom.attribute("sha256").value();
                fields.status = rom.attribute("status").value();
                if (auto wrong = add_rom(dat, game_name, fields)) {
                    add_unread(dat, lines.line_at(rom.offset_debug()), std::move(*wrong));
                }
            }
        }
    }
    return dat;
}

}  // namespace kestrel
