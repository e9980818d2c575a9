#include "catalog/dat_tokenizer.h"

namespace kestrel {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

// A line ends at "\n", "\r\n" or a "\r" alone (old Mac files): the pair counts once.
bool DatTokenizer::ends_line(std::size_t at) const {
    return text_[at] == '\n' ||
           (text_[at] == '\r' && (at + 1 == text_.size() || text_[at + 1] != '\n'));
}

DatToken DatTokenizer::next() {
    while (at_ < text_.size() && is_space(text_[at_])) {
        line_ += ends_line(at_);
        ++at_;
    }
    if (at_ >= text_.size()) {
        return DatToken{DatToken::Kind::End, {}, line_};
    }
    const char c = text_[at_];
    if (c == '(' || c == ')') {
        ++at_;
        return DatToken{c == '(' ? DatToken::Kind::Open : DatToken::Kind::Close, {}, line_};
    }
    return c == '"' ? string_token() : word_token();
}

DatToken DatTokenizer::string_token() {
    DatToken token{DatToken::Kind::String, {}, line_};
    for (++at_; at_ < text_.size(); ++at_) {
        line_ += ends_line(at_);
        char c = text_[at_];
        if (c == '"') {
            ++at_;
            return token;
        }
        if (c == '\\' && at_ + 1 < text_.size() &&
            (text_[at_ + 1] == '"' || text_[at_ + 1] == '\\')) {
            c = text_[++at_];
        }
        token.text += c;
    }
    at_ = text_.size();
    return DatToken{DatToken::Kind::Error, "unterminated string", token.line};
}

DatToken DatTokenizer::word_token() {
    const std::size_t start = at_;
    while (at_ < text_.size() && !is_space(text_[at_]) && text_[at_] != '(' && text_[at_] != ')' &&
           text_[at_] != '"') {
        ++at_;
    }
    return DatToken{DatToken::Kind::Word, std::string(text_.substr(start, at_ - start)), line_};
}

}  // namespace kestrel
