// The clrmamepro tokenizer on its own: each input and the tokens it gives.

#include "catalog/dat_tokenizer.h"

#include "catalog/dat_readers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kestrel {
namespace {

using Kind = DatToken::Kind;

// The parts of a token a test compares, as a plain value with equality, so that whole lists can be
// checked with one EXPECT_EQ.
struct Expected {
    Kind kind;
    std::string text;
    std::size_t line;
    bool operator==(const Expected& other) const {
        return kind == other.kind && text == other.text && line == other.line;
    }
};

// GoogleTest finds this function by its name and argument type and uses it to print a mismatch.
// The names are picked by the number of the kind, so their order has to be that of the enumerators
// in DatToken::Kind.
void PrintTo(const Expected& token, std::ostream* out) {
    static const char* const kinds[] = {"Word", "String", "Open", "Close", "End", "Error"};
    *out << kinds[static_cast<int>(token.kind)] << " \"" << token.text << "\" line " << token.line;
}

// Runs the text through the whole chain, source to bytes to tokenizer, and collects up to and
// including the End token. An Error token does not stop the loop, so a case also states what
// follows the error.
std::vector<Expected> tokens_of(const std::string& text, std::size_t piece) {
    DatTextSource source(text, piece);
    DatBytes bytes(source);
    DatTokenizer tokenizer(bytes);
    std::vector<Expected> tokens;
    for (;;) {
        DatToken token = tokenizer.next();
        tokens.push_back({token.kind, token.text, token.line});
        if (token.kind == Kind::End) {
            return tokens;
        }
    }
}

struct Case {
    const char* name;
    std::string input;
    std::vector<Expected> tokens;
};

TEST(DatTokenizer, GivesTheTokensOfEachInput) {
    const Case cases[] = {
        {"empty", "", {{Kind::End, "", 1}}},
        {"blanks and line ends", " \t\r\n\n ", {{Kind::End, "", 3}}},
        {"words and parentheses without spaces",
         "game(name x)",
         {{Kind::Word, "game", 1},
          {Kind::Open, "", 1},
          {Kind::Word, "name", 1},
          {Kind::Word, "x", 1},
          {Kind::Close, "", 1},
          {Kind::End, "", 1}}},
        {"a word stops at a quote",
         "ab\"c\"",
         {{Kind::Word, "ab", 1}, {Kind::String, "c", 1}, {Kind::End, "", 1}}},
        {"empty string", "\"\"", {{Kind::String, "", 1}, {Kind::End, "", 1}}},
        {"string with spaces and parentheses",
         "\"Sonic (World) v1\"",
         {{Kind::String, "Sonic (World) v1", 1}, {Kind::End, "", 1}}},
        {"escaped quote and backslash",
         R"("say \"hi\" \\ end")",
         {{Kind::String, R"(say "hi" \ end)", 1}, {Kind::End, "", 1}}},
        {"other backslashes are kept",
         R"("roms\md\a.bin")",
         {{Kind::String, R"(roms\md\a.bin)", 1}, {Kind::End, "", 1}}},
        {"a string spanning lines counts them",
         "\"a\nb\" x",
         {{Kind::String, "a\nb", 1}, {Kind::Word, "x", 2}, {Kind::End, "", 2}}},
        {"lines of later tokens",
         "a\n(\n\n)",
         {{Kind::Word, "a", 1}, {Kind::Open, "", 2}, {Kind::Close, "", 4}, {Kind::End, "", 4}}},
        {"unterminated string names its first line",
         "x\n\"abc\ndef",
         {{Kind::Word, "x", 1}, {Kind::Error, "unterminated string", 2}, {Kind::End, "", 3}}},
        {"backslash before the end does not close",
         R"("abc\")",
         {{Kind::Error, "unterminated string", 1}, {Kind::End, "", 1}}},
    };
    // The bytes come in pieces: a token across the pieces' ends reads as one.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, kDatTextPiece}) {
        // With pieces of one byte each two-byte sequence, such as CR LF or an escaped quote, is
        // split between two reads; the tokens and lines must not depend on that.
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(tokens_of(c.input, piece), c.tokens);
        }
    }
}

// The first call takes the word "x". From then on the tokenizer keeps answering End, so a caller
// may ask once too often without harm.
TEST(DatTokenizer, StaysAtTheEnd) {
    DatTextSource source("x", 1);
    DatBytes bytes(source);
    DatTokenizer tokenizer(bytes);
    tokenizer.next();
    EXPECT_EQ(tokenizer.next().kind, Kind::End);
    EXPECT_EQ(tokenizer.next().kind, Kind::End);
}

}  // namespace
}  // namespace kestrel
