// Logiqx XML: <datafile> with a <header> (name, description, version) and <game> or
// <machine> elements holding <rom name size crc md5 sha1 status serial> elements; No-Intro
// writes the serial on the <rom>, other DATs as the game's <serial> element. pugixml parses
// it in memory; it never loads a DTD or anything else named by the file, and turns the
// character references and the predefined entities into UTF-8.

#include <algorithm>

#include <pugixml.hpp>

#include "catalog/dat_readers.h"
#include "catalog/dat_rom_text.h"

namespace kestrel {
namespace {

// The 1-based line of a byte offset into the text.
std::size_t line_at(const char* text, std::size_t length, std::ptrdiff_t offset) {
    const std::size_t end =
        std::min(length, static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)));
    return 1 + static_cast<std::size_t>(std::count(text, text + end, '\n'));
}

std::optional<std::string> optional_attribute(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? std::optional<std::string>(attribute.value()) : std::nullopt;
}

}  // namespace

DatParseResult parse_xml_dat(const char* text, std::size_t length, const std::string& path) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text, length);
    if (!parsed) {
        return DatError{path, line_at(text, length, parsed.offset),
                        std::string("bad XML: ") + parsed.description()};
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "datafile") {
        return DatError{
            path, line_at(text, length, root.offset_debug()),
            "not a DAT: the root element is <" + std::string(root.name()) + ">, not <datafile>"};
    }
    DatFile dat;
    dat.path = path;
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
        const std::string game_serial = game.child_value("serial");
        for (const pugi::xml_node rom : game.children("rom")) {
            DatRomText fields{rom.attribute("name").value(),  optional_attribute(rom, "size"),
                              optional_attribute(rom, "crc"), rom.attribute("md5").value(),
                              rom.attribute("sha1").value(),  rom.attribute("status").value()};
            const std::size_t added = dat.entries.size();
            if (auto wrong = add_rom(dat, game_name, fields)) {
                return DatError{path, line_at(text, length, rom.offset_debug()), *wrong};
            }
            if (dat.entries.size() > added) {
                const std::string rom_serial = rom.attribute("serial").value();
                dat.entries.back().serial = rom_serial.empty() ? game_serial : rom_serial;
            }
        }
    }
    return dat;
}

}  // namespace kestrel
