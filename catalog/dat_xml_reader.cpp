// Logiqx XML: <datafile> with a <header> (name, description, version) and <game> or
// <machine> elements holding <rom name size crc md5 sha1 sha256 status serial> elements;
// No-Intro writes the serial on the <rom>, other DATs as the game's <serial> element.
// pugixml parses it in memory without recursion; it never loads a DTD or anything else
// named by the file, and turns the character references and the predefined entities into
// UTF-8.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include <pugixml.hpp>

#include "catalog/dat_readers.h"
#include "catalog/dat_rom_text.h"

namespace kestrel {
namespace {

// The 1-based line of each byte offset, from where the lines start (LF, CR LF or a CR
// alone end a line), noted before an in-place parse changes the text. Four bytes a line.
class LineStarts {
  public:
    explicit LineStarts(std::string_view text) {
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '\n' ||
                (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) {
                starts_.push_back(static_cast<std::uint32_t>(at + 1));
            }
        }
    }

    std::size_t line_at(std::ptrdiff_t offset) const {
        const auto at = static_cast<std::uint32_t>(std::max<std::ptrdiff_t>(offset, 0));
        return 1 + static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) -
                                            starts_.begin());
    }

  private:
    std::vector<std::uint32_t> starts_;  // a DAT file is far below 4 GiB
};

std::optional<std::string> optional_attribute(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? std::optional<std::string>(attribute.value()) : std::nullopt;
}

void add_game(DatFile& dat, const pugi::xml_node& game, const LineStarts& lines) {
    const std::string game_name = game.attribute("name").value();
    const std::string game_serial = game.child_value("serial");
    for (const pugi::xml_node rom : game.children("rom")) {
        DatRomText fields;
        fields.name = rom.attribute("name").value();
        fields.size = optional_attribute(rom, "size");
        fields.crc = optional_attribute(rom, "crc");
        fields.md5 = rom.attribute("md5").value();
        fields.sha1 = rom.attribute("sha1").value();
        fields.sha256 = rom.attribute("sha256").value();
        fields.status = rom.attribute("status").value();
        const std::size_t entries = dat.entries.size();
        if (auto wrong = add_rom(dat, game_name, fields)) {
            add_unread(dat, lines.line_at(rom.offset_debug()), std::move(*wrong));
        } else if (dat.entries.size() > entries) {
            const std::string rom_serial = rom.attribute("serial").value();
            dat.entries.back().serial = rom_serial.empty() ? game_serial : rom_serial;
        }
    }
}

// Whether a game's elements hold nothing but text: pugixml frees a removed node's subtree
// by recursion, so a game nested deeper (no real DAT's) stays until the document goes,
// which frees its memory page by page.
bool is_shallow(const pugi::xml_node& game) {
    for (const pugi::xml_node child : game.children()) {
        for (const pugi::xml_node grandchild : child.children()) {
            if (grandchild.first_child()) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

DatParseResult parse_xml_dat(const char* text, std::size_t length, const std::string& path) {
    std::string copy(text, length);
    return parse_xml_dat_in_place(copy, path);
}

// The document's names and values stay in `text`, and each game is removed from it once
// its ROMs are entries, which gives its memory back as the entries grow: the file, its
// document and its entries are never all held whole at once.
DatParseResult parse_xml_dat_in_place(std::string& text, const std::string& path) {
    const LineStarts lines(text);
    DatFile dat;
    dat.path = path;
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(text.data(), text.size());
    if (!parsed) {
        return DatError{path, lines.line_at(parsed.offset),
                        std::string("bad XML: ") + parsed.description()};
    }
    pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "datafile") {
        return DatError{path, lines.line_at(root.offset_debug()),
                        "not a DAT: the root element is <" +
                            std::string(root.name()).substr(0, 40) + ">, not <datafile>"};
    }
    const pugi::xml_node header = root.child("header");
    dat.name = header.child_value("name");
    dat.description = header.child_value("description");
    dat.version = header.child_value("version");
    std::size_t roms = 0;
    for (const pugi::xml_node game : root.children()) {
        roms += static_cast<std::size_t>(
            std::distance(game.children("rom").begin(), game.children("rom").end()));
    }
    dat.entries.reserve(roms);
    for (pugi::xml_node game = root.first_child(); game;) {
        const pugi::xml_node next = game.next_sibling();
        const std::string_view kind = game.name();
        if (kind == "game" || kind == "machine") {
            add_game(dat, game, lines);
            if (is_shallow(game)) {
                root.remove_child(game);
            }
        }
        game = next;
    }
    return dat;
}

}  // namespace kestrel
