// Logiqx XML: <datafile> with a <header> (name, description, version) and <game> or
// <machine> elements holding <rom name size crc md5 sha1 sha256 status serial> elements;
// No-Intro writes the serial on the <rom>, other DATs as the game's <serial> element.
//
// expat reads the file as a stream, a piece at a time: each ROM becomes an entry as its
// element is read, and nothing of the document is kept. It keeps its own stack of open
// elements (no recursion, however deep they nest), never loads a DTD or anything else the
// file names, and turns the character references and the predefined entities into UTF-8.
// A file that declares an entity is refused: no DAT does, and expanding entities is how a
// small file asks for unbounded memory.

#include <expat.h>

#include <cstring>
#include <memory>
#include <optional>

#include "catalog/dat_readers.h"
#include "catalog/dat_rom_text.h"

namespace kestrel {
namespace {

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

bool is_blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

class XmlReader {
  public:
    XmlReader(DatBytes& bytes, std::size_t line, const std::string& path)
        : bytes_(bytes), first_line_(line), parser_(XML_ParserCreate(nullptr)) {
        dat_.path = path;
    }

    DatParseResult run() {
        if (!parser_) {
            return DatError{dat_.path, first_line_, "out of memory"};
        }
        XML_SetUserData(parser_.get(), this);
        XML_SetElementHandler(parser_.get(), on_start, on_end);
        XML_SetCharacterDataHandler(parser_.get(), on_text);
        XML_SetEntityDeclHandler(parser_.get(), on_entity);
        for (;;) {
            const std::string_view piece = bytes_.piece();
            const bool last = piece.empty();
            fed_ += piece.size();
            if (XML_Parse(parser_.get(), piece.data(), static_cast<int>(piece.size()), last) !=
                XML_STATUS_OK) {
                if (!failure_) {
                    failure_ = DatError{dat_.path, error_line(),
                                        std::string("bad XML: ") +
                                            XML_ErrorString(XML_GetErrorCode(parser_.get()))};
                }
                return std::move(*failure_);
            }
            if (last) {
                return std::move(dat_);
            }
            bytes_.skip(piece.size());
        }
    }

  private:
    enum class Inside { Other, Header, Game };

    static XmlReader& reader(void* data) { return *static_cast<XmlReader*>(data); }

    static void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
        reader(data).start(name, attributes);
    }
    static void XMLCALL on_end(void* data, const XML_Char*) { reader(data).end(); }
    static void XMLCALL on_text(void* data, const XML_Char* text, int length) {
        XmlReader& self = reader(data);
        if (self.text_ && self.depth_ == self.text_depth_) {
            self.text_->append(text, static_cast<std::size_t>(length));
        }
    }
    static void XMLCALL on_entity(void* data, const XML_Char*, int, const XML_Char*, int,
                                  const XML_Char*, const XML_Char*, const XML_Char*,
                                  const XML_Char*) {
        reader(data).stop("the file declares an entity (<!ENTITY>), which no DAT file does");
    }

    std::size_t line() const {
        return first_line_ - 1 + static_cast<std::size_t>(XML_GetCurrentLineNumber(parser_.get()));
    }

    // The line of a parse error; one at the very end of the file, after its last line
    // end, is on its last line.
    std::size_t error_line() const {
        const std::size_t at = line();
        const bool at_end_after_line_end =
            XML_GetCurrentColumnNumber(parser_.get()) == 0 &&
            static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_.get())) == fed_ &&
            at > first_line_;
        return at_end_after_line_end ? at - 1 : at;
    }

    void stop(std::string what) {
        if (!failure_) {
            failure_ = DatError{dat_.path, line(), std::move(what)};
        }
        XML_StopParser(parser_.get(), XML_FALSE);
    }

    void collect(std::string& field) {
        field.clear();
        text_ = &field;
        text_depth_ = depth_;
    }

    void start(const char* name, const char** attributes) {
        ++depth_;
        if (depth_ == 1) {
            if (std::strcmp(name, "datafile") != 0) {
                stop("not a DAT: the root element is <" + std::string(name).substr(0, 40) +
                     ">, not <datafile>");
            }
        } else if (depth_ == 2) {
            inside_ = Inside::Other;
            if (std::strcmp(name, "header") == 0 && !header_read_) {
                inside_ = Inside::Header;
            } else if (std::strcmp(name, "game") == 0 || std::strcmp(name, "machine") == 0) {
                inside_ = Inside::Game;
                game_name_ = attribute(attributes, "name").value_or(std::string());
                game_serial_.clear();
                have_game_serial_ = false;
                first_entry_ = dat_.entries.size();
            }
        } else if (depth_ == 3 && inside_ == Inside::Header) {
            header_field(name);
        } else if (depth_ == 3 && inside_ == Inside::Game) {
            if (std::strcmp(name, "rom") == 0) {
                add_rom_of(attributes);
            } else if (std::strcmp(name, "serial") == 0 && !have_game_serial_) {
                have_game_serial_ = true;
                collect(game_serial_);
            }
        }
    }

    // The first <name>, <description> and <version> of the first <header> count.
    void header_field(const char* name) {
        const struct {
            const char* element;
            std::string& field;
            bool& have;
        } fields[] = {{"name", dat_.name, have_name_},
                      {"description", dat_.description, have_description_},
                      {"version", dat_.version, have_version_}};
        for (const auto& field : fields) {
            if (std::strcmp(name, field.element) == 0 && !field.have) {
                field.have = true;
                collect(field.field);
            }
        }
    }

    void end() {
        if (text_ && depth_ == text_depth_) {
            // Blanks alone are no value, as a text of nothing but layout.
            if (is_blank(*text_)) {
                text_->clear();
            }
            text_ = nullptr;
        }
        if (depth_ == 2 && inside_ == Inside::Header) {
            header_read_ = true;
        } else if (depth_ == 2 && inside_ == Inside::Game) {
            // The game's <serial> may follow its ROMs; a ROM's own serial counts first.
            for (std::size_t entry = first_entry_; entry < dat_.entries.size(); ++entry) {
                if (dat_.entries[entry].serial.empty()) {
                    dat_.entries[entry].serial = game_serial_;
                }
            }
        }
        if (depth_ == 2) {
            inside_ = Inside::Other;
        }
        --depth_;
    }

    static std::optional<std::string> attribute(const char** attributes, const char* name) {
        for (; attributes[0]; attributes += 2) {
            if (std::strcmp(attributes[0], name) == 0) {
                return std::string(attributes[1]);
            }
        }
        return std::nullopt;
    }

    void add_rom_of(const char** attributes) {
        DatRomText fields;
        fields.name = attribute(attributes, "name").value_or(std::string());
        fields.size = attribute(attributes, "size");
        fields.crc = attribute(attributes, "crc");
        fields.md5 = attribute(attributes, "md5").value_or(std::string());
        fields.sha1 = attribute(attributes, "sha1").value_or(std::string());
        fields.sha256 = attribute(attributes, "sha256").value_or(std::string());
        fields.status = attribute(attributes, "status").value_or(std::string());
        const std::size_t entries = dat_.entries.size();
        make_room_for_entry(dat_,
                            static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_.get())),
                            bytes_.source().size());
        if (auto wrong = add_rom(dat_, game_name_, fields)) {
            add_unread(dat_, line(), std::move(*wrong));
        } else if (dat_.entries.size() > entries) {
            dat_.entries.back().serial = attribute(attributes, "serial").value_or(std::string());
        }
    }

    DatBytes& bytes_;
    std::size_t first_line_;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser_;
    DatFile dat_;
    std::optional<DatError> failure_;
    std::uint64_t fed_ = 0;  // bytes given to the parser

    std::size_t depth_ = 0;  // of the element being read; the root's is 1
    Inside inside_ = Inside::Other;
    std::string* text_ = nullptr;  // where the text of the element at text_depth_ goes
    std::size_t text_depth_ = 0;
    bool header_read_ = false, have_name_ = false, have_description_ = false, have_version_ = false;
    std::string game_name_, game_serial_;
    bool have_game_serial_ = false;
    std::size_t first_entry_ = 0;
};

}  // namespace

DatParseResult read_xml_dat(DatBytes& bytes, std::size_t line, const std::string& path) {
    return XmlReader(bytes, line, path).run();
}

DatParseResult parse_xml_dat(const char* text, std::size_t length, const std::string& path) {
    DatTextSource source(std::string_view(text, length), kDatTextPiece);
    DatBytes bytes(source);
    return read_xml_dat(bytes, 1, path);
}

}  // namespace kestrel
