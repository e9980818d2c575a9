// The clrmamepro text format: top-level blocks `name ( key value ... )` whose values are
// words, strings or nested blocks. "clrmamepro" holds the header; "game" (also "machine"
// and "resource") a game with its "rom" blocks and its "serial". Other blocks and keys are
// read and left.
//
// The text is read as a stream of tokens: one ROM's fields at a time, never a tree of the
// file, and blocks that are left are skipped by counting parentheses, so that no input
// nests deeper on the stack than header, game and ROM do. Keys are lower case, as ROM
// managers write and read them; a ROM or game key in another case, or a `key=value`, makes
// the ROM unread with the reason rather than silently dropped. In a ROM, a bare word
// "baddump" or "nodump" (in any case) is that flag without a key, as ckmame reads it.

#include <initializer_list>
#include <optional>

#include "catalog/dat_readers.h"
#include "catalog/dat_rom_text.h"
#include "catalog/dat_tokenizer.h"

namespace kestrel {
namespace {

struct Failure {
    std::size_t line;
    std::string what;
};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// A word of the file as a reason quotes it: cut short, never a whole huge line.
std::string cut(const std::string& word) {
    return word.size() <= 40 ? word : word.substr(0, 40) + "...";
}

// How a key that is not one of `keys` is written wrongly when it means one of them, or
// nothing when it is simply another key.
std::optional<std::string> misspelling(const std::string& key,
                                       std::initializer_list<std::string_view> keys) {
    const std::string low = lower(key);
    const std::size_t equals = low.find('=');
    for (std::string_view known : keys) {
        if (equals != std::string::npos && low.compare(0, equals, known) == 0 &&
            equals == known.size()) {
            return "'" + cut(key) + "' is not written '" + std::string(known) + " value'";
        }
        if (low == known && key != known) {
            return "'" + cut(key) + "' is not '" + std::string(known) + "': keys are lower case";
        }
    }
    return std::nullopt;
}

class TextReader {
  public:
    TextReader(DatBytes& bytes, std::size_t line, DatFile& dat)
        : bytes_(bytes), tokens_(bytes, line), dat_(dat) {}

    // Reads every top-level block; a failure of the file's structure stops it.
    std::optional<Failure> run() {
        for (;;) {
            DatToken name = tokens_.next();
            if (name.kind == DatToken::Kind::End) {
                return std::nullopt;
            }
            if (name.kind != DatToken::Kind::Word) {
                return unexpected(name, "a block such as 'game ('");
            }
            DatToken open = tokens_.next();
            if (open.kind != DatToken::Kind::Open) {
                return open.kind == DatToken::Kind::Error
                           ? Failure{open.line, open.text}
                           : Failure{name.line, "expected '(' after '" + cut(name.text) + "'"};
            }
            std::optional<Failure> failure;
            if (name.text == "clrmamepro") {
                failure = read_header(name);
            } else if (name.text == "game" || name.text == "machine" || name.text == "resource") {
                failure = read_game(name);
            } else {
                if (auto wrong = misspelling(name.text, {"game", "machine", "resource"})) {
                    add_unread(dat_, name.line, "a game: " + *wrong);
                }
                failure = skip_block(name);
            }
            if (failure) {
                return failure;
            }
        }
    }

  private:
    // A key of an open block and its value: a word or a string, or a nested block whose
    // '(' has been read. `done` when the block's ')' came instead. A ROM's bare flag word
    // comes as its key with no value (`flag`).
    struct Item {
        bool done = false;
        bool flag = false;
        DatToken key;
        DatToken value;
    };

    static bool is_flag_word(const std::string& word) {
        const std::string low = lower(word);
        return low == "baddump" || low == "nodump";
    }

    std::optional<Failure> next_item(const DatToken& block, Item& item, bool flags = false) {
        item.key = tokens_.next();
        if (item.key.kind == DatToken::Kind::Close) {
            item.done = true;
            return std::nullopt;
        }
        if (item.key.kind == DatToken::Kind::End) {
            return never_closed(block);
        }
        if (item.key.kind != DatToken::Kind::Word) {
            return unexpected(item.key, "a key");
        }
        item.flag = flags && is_flag_word(item.key.text);
        if (item.flag) {
            return std::nullopt;
        }
        // `size=4` holds its value; `name="x"` has it in the string that follows.
        const std::size_t equals = item.key.text.find('=');
        if (equals != std::string::npos && equals + 1 < item.key.text.size()) {
            item.value =
                DatToken{DatToken::Kind::Word, item.key.text.substr(equals + 1), item.key.line};
            return std::nullopt;
        }
        item.value = tokens_.next();
        switch (item.value.kind) {
            case DatToken::Kind::Word:
            case DatToken::Kind::String:
            case DatToken::Kind::Open:
                return std::nullopt;
            case DatToken::Kind::Error:
                return Failure{item.value.line, item.value.text};
            default:
                return Failure{item.key.line, "'" + cut(item.key.text) + "' has no value"};
        }
    }

    std::optional<Failure> read_header(const DatToken& block) {
        bool have_name = false, have_description = false, have_version = false;
        for (Item item; !item.done;) {
            if (auto failure = next_item(block, item)) {
                return failure;
            }
            if (item.done) {
                break;
            }
            if (item.value.kind == DatToken::Kind::Open) {
                if (auto failure = skip_block(item.key)) {
                    return failure;
                }
            } else if (item.key.text == "name" && !have_name) {
                dat_.name = std::move(item.value.text);
                have_name = true;
            } else if (item.key.text == "description" && !have_description) {
                dat_.description = std::move(item.value.text);
                have_description = true;
            } else if (item.key.text == "version" && !have_version) {
                dat_.version = std::move(item.value.text);
                have_version = true;
            }
        }
        return std::nullopt;
    }

    // A game's ROMs become entries as they are read; the game's name and serial, which
    // may come after them, are given to them at the game's end. No-Intro writes the serial
    // in the game block and again in each rom block; a ROM's own one counts first.
    std::optional<Failure> read_game(const DatToken& block) {
        const std::size_t first_entry = dat_.entries.size();
        std::optional<std::string> name, serial;
        for (Item item; !item.done;) {
            if (auto failure = next_item(block, item)) {
                return failure;
            }
            if (item.done) {
                break;
            }
            const bool is_block = item.value.kind == DatToken::Kind::Open;
            if (is_block && item.key.text == "rom") {
                if (auto failure = read_rom(item.key, name ? *name : std::string())) {
                    return failure;
                }
            } else if (is_block) {
                if (auto wrong = misspelling(item.key.text, {"rom"})) {
                    add_unread(dat_, item.key.line, *wrong);
                }
                if (auto failure = skip_block(item.key)) {
                    return failure;
                }
            } else if (item.key.text == "name" && !name) {
                name = std::move(item.value.text);
            } else if (item.key.text == "serial" && !serial) {
                serial = std::move(item.value.text);
            }
        }
        for (std::size_t entry = first_entry; entry < dat_.entries.size(); ++entry) {
            DatEntry& added = dat_.entries[entry];
            if (name) {
                added.game = *name;
            }
            if (serial && added.serial.empty()) {
                added.serial = *serial;
            }
        }
        return std::nullopt;
    }

    std::optional<Failure> read_rom(const DatToken& block, const std::string& game) {
        DatRomText rom;
        std::string serial;
        for (Item item; !item.done;) {
            if (auto failure = next_item(block, item, true)) {
                return failure;
            }
            if (item.done) {
                break;
            }
            if (item.flag) {
                // A flag that the dump is bad stands whatever status came before.
                rom.status = lower(item.key.text);
                continue;
            }
            if (item.value.kind == DatToken::Kind::Open) {
                if (auto failure = skip_block(item.key)) {
                    return failure;
                }
                continue;
            }
            std::string& value = item.value.text;
            const std::string& key = item.key.text;
            if (key == "name") {
                set_once(rom.name, value);
            } else if (key == "size") {
                set_once(rom.size, value);
            } else if (key == "crc") {
                set_once(rom.crc, value);
            } else if (key == "md5") {
                set_once(rom.md5, value);
            } else if (key == "sha1") {
                set_once(rom.sha1, value);
            } else if (key == "sha256") {
                set_once(rom.sha256, value);
            } else if (key == "status" || key == "flags") {
                set_once(rom.status, value);
            } else if (key == "serial") {
                set_once(serial, value);
            } else if (auto wrong = misspelling(key, {"name", "size", "crc", "md5", "sha1",
                                                      "sha256", "status", "flags"})) {
                set_once(rom.misspelt, *wrong);
            }
        }
        const std::size_t entries = dat_.entries.size();
        make_room_for_entry(dat_, bytes_.taken(), bytes_.source().size());
        if (auto wrong = add_rom(dat_, game, rom)) {
            add_unread(dat_, block.line, std::move(*wrong));
        } else if (dat_.entries.size() > entries) {
            dat_.entries.back().serial = std::move(serial);
        }
        return std::nullopt;
    }

    // The first value given for a field counts, as a lookup of the first key would.
    static void set_once(std::string& field, std::string& value) {
        if (field.empty()) {
            field = std::move(value);
        }
    }
    static void set_once(std::optional<std::string>& field, std::string& value) {
        if (!field) {
            field = std::move(value);
        }
    }

    // Skips the rest of a block whose '(' has been read, nested blocks and all, by
    // counting parentheses rather than by recursion.
    std::optional<Failure> skip_block(const DatToken& block) {
        for (std::size_t depth = 1; depth > 0;) {
            DatToken token = tokens_.next();
            switch (token.kind) {
                case DatToken::Kind::Open:
                    ++depth;
                    break;
                case DatToken::Kind::Close:
                    --depth;
                    break;
                case DatToken::Kind::End:
                    return never_closed(block);
                case DatToken::Kind::Error:
                    return Failure{token.line, token.text};
                default:
                    break;
            }
        }
        return std::nullopt;
    }

    static Failure never_closed(const DatToken& block) {
        return Failure{block.line, "'" + cut(block.text) + " (' is never closed"};
    }

    static Failure unexpected(const DatToken& token, const std::string& wanted) {
        switch (token.kind) {
            case DatToken::Kind::Error:
                return Failure{token.line, token.text};
            case DatToken::Kind::Close:
                return Failure{token.line, "')' without a matching '('"};
            case DatToken::Kind::Open:
                return Failure{token.line, "'(' without a name before it"};
            default:
                return Failure{token.line,
                               "expected " + wanted + ", found \"" + cut(token.text) + "\""};
        }
    }

    DatBytes& bytes_;
    DatTokenizer tokens_;
    DatFile& dat_;
};

}  // namespace

DatParseResult read_text_dat(DatBytes& bytes, std::size_t line, const std::string& path) {
    DatFile dat;
    dat.path = path;
    if (auto failure = TextReader(bytes, line, dat).run()) {
        return DatError{path, failure->line, failure->what};
    }
    return dat;
}

DatParseResult parse_text_dat(const char* text, std::size_t length, const std::string& path) {
    DatTextSource source(std::string_view(text, length), kDatTextPiece);
    DatBytes bytes(source);
    return read_text_dat(bytes, 1, path);
}

}  // namespace kestrel
