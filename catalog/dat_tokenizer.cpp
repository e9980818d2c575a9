#include "catalog/dat_tokenizer.h"

namespace kestrel {
namespace {

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool ends_word(char c) {
    return is_space(c) || c == '(' || c == ')' || c == '"';
}

}  // namespace

// A line ends at "\n", "\r\n" or a "\r" alone (old Mac files): the pair counts once, at
// its "\n". Called with the byte just taken.
void DatTokenizer::count_line_end(int taken) {
    line_ += taken == '\n' || (taken == '\r' && bytes_.peek() != '\n');
}

DatToken DatTokenizer::next() {
    if (failed_) {
        return DatToken{DatToken::Kind::End, {}, line_};
    }
    int c;
    while ((c = bytes_.peek()) != -1 && is_space(c)) {
        bytes_.skip();
        count_line_end(c);
    }
    if (c == -1) {
        return DatToken{DatToken::Kind::End, {}, line_};
    }
    if (c == '(' || c == ')') {
        bytes_.skip();
        return DatToken{c == '(' ? DatToken::Kind::Open : DatToken::Kind::Close, {}, line_};
    }
    return c == '"' ? string_token() : word_token();
}

DatToken DatTokenizer::string_token() {
    DatToken token{DatToken::Kind::String, {}, line_};
    bytes_.skip();  // the opening quote
    for (int c; (c = bytes_.peek()) != -1;) {
        bytes_.skip();
        count_line_end(c);
        if (c == '"') {
            return token;
        }
        if (c == '\\') {
            const int escaped = bytes_.peek();
            if (escaped == '"' || escaped == '\\') {
                bytes_.skip();
                c = escaped;
            }
        }
        token.text += static_cast<char>(c);
    }
    failed_ = true;
    return DatToken{DatToken::Kind::Error, "unterminated string", token.line};
}

DatToken DatTokenizer::word_token() {
    DatToken token{DatToken::Kind::Word, {}, line_};
    for (std::string_view piece; !(piece = bytes_.piece()).empty();) {
        std::size_t length = 0;
        while (length < piece.size() && !ends_word(piece[length])) {
            ++length;
        }
        token.text.append(piece.data(), length);
        bytes_.skip(length);
        if (length < piece.size()) {
            break;
        }
    }
    return token;
}

}  // namespace kestrel
