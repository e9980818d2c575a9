// The clrmamepro text format: top-level blocks `name ( key value ... )` whose values are
// words, strings or nested blocks. "clrmamepro" holds the header; "game" (also "machine"
// and "resource") a game with its "rom" blocks, and the game's "serial". Other blocks and keys
// are read and left.

#include <optional>
#include <vector>

#include "catalog/dat_readers.h"
#include "catalog/dat_rom_text.h"
#include "catalog/dat_tokenizer.h"

namespace kestrel {
namespace {

// One `key value` of a block; a nested block's pairs are in `children`.
struct Pair {
    std::string key;
    std::string value;
    std::vector<Pair> children;
    bool is_block = false;
    std::size_t line = 0;
};

struct Failure {
    std::size_t line;
    std::string what;
};

class TextReader {
  public:
    explicit TextReader(std::string_view text) : tokens_(text) {}

    // The next top-level block, nothing at the end of the text, or a failure.
    std::optional<Pair> next_block(std::optional<Failure>& failure) {
        DatToken name = tokens_.next();
        if (name.kind == DatToken::Kind::End) {
            return std::nullopt;
        }
        if (name.kind == DatToken::Kind::Word) {
            DatToken open = tokens_.next();
            if (open.kind == DatToken::Kind::Open) {
                Pair block{name.text, {}, {}, true, name.line};
                if (read_block(block, failure)) {
                    return block;
                }
                return std::nullopt;
            }
            failure = open.kind == DatToken::Kind::Error
                          ? Failure{open.line, open.text}
                          : Failure{name.line, "expected '(' after '" + name.text + "'"};
            return std::nullopt;
        }
        failure = unexpected(name, "a block such as 'game ('");
        return std::nullopt;
    }

  private:
    // Reads the pairs of `block` up to its ')'.
    bool read_block(Pair& block, std::optional<Failure>& failure) {
        for (;;) {
            DatToken key = tokens_.next();
            if (key.kind == DatToken::Kind::Close) {
                return true;
            }
            if (key.kind == DatToken::Kind::End) {
                failure = Failure{block.line, "'" + block.key + " (' is never closed"};
                return false;
            }
            if (key.kind != DatToken::Kind::Word) {
                failure = unexpected(key, "a key");
                return false;
            }
            DatToken value = tokens_.next();
            Pair pair{key.text, value.text, {}, false, key.line};
            if (value.kind == DatToken::Kind::Open) {
                pair.is_block = true;
                if (!read_block(pair, failure)) {
                    return false;
                }
            } else if (value.kind != DatToken::Kind::Word && value.kind != DatToken::Kind::String) {
                failure = value.kind == DatToken::Kind::Error
                              ? Failure{value.line, value.text}
                              : Failure{key.line, "'" + key.text + "' has no value"};
                return false;
            }
            block.children.push_back(std::move(pair));
        }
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
                return Failure{token.line, "expected " + wanted + ", found \"" + token.text + "\""};
        }
    }

    DatTokenizer tokens_;
};

// The value of the first plain pair named `key`.
const std::string* value_of(const Pair& block, std::string_view key) {
    for (const Pair& pair : block.children) {
        if (!pair.is_block && pair.key == key) {
            return &pair.value;
        }
    }
    return nullptr;
}

std::string text_of(const Pair& block, std::string_view key) {
    const std::string* value = value_of(block, key);
    return value ? *value : std::string();
}

std::optional<std::string> optional_of(const Pair& block, std::string_view key) {
    const std::string* value = value_of(block, key);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::optional<Failure> add_game(DatFile& dat, const Pair& game) {
    const std::string name = text_of(game, "name");
    // No-Intro writes the serial in the game block and again in each rom block.
    const std::string game_serial = text_of(game, "serial");
    for (const Pair& rom : game.children) {
        if (!rom.is_block || rom.key != "rom") {
            continue;
        }
        DatRomText text{text_of(rom, "name"), optional_of(rom, "size"), optional_of(rom, "crc"),
                        text_of(rom, "md5"),  text_of(rom, "sha1"),     text_of(rom, "status")};
        const std::size_t added = dat.entries.size();
        if (auto wrong = add_rom(dat, name, text)) {
            return Failure{rom.line, *wrong};
        }
        if (dat.entries.size() > added) {
            const std::string rom_serial = text_of(rom, "serial");
            dat.entries.back().serial = rom_serial.empty() ? game_serial : rom_serial;
        }
    }
    return std::nullopt;
}

}  // namespace

DatParseResult parse_text_dat(const char* text, std::size_t length, const std::string& path) {
    DatFile dat;
    dat.path = path;
    TextReader reader(std::string_view(text, length));
    std::optional<Failure> failure;
    while (std::optional<Pair> block = reader.next_block(failure)) {
        if (block->key == "clrmamepro") {
            dat.name = text_of(*block, "name");
            dat.description = text_of(*block, "description");
            dat.version = text_of(*block, "version");
        } else if (block->key == "game" || block->key == "machine" || block->key == "resource") {
            failure = add_game(dat, *block);
        }
        if (failure) {
            break;
        }
    }
    if (failure) {
        return DatError{path, failure->line, failure->what};
    }
    return dat;
}

}  // namespace kestrel
