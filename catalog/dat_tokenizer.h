#pragma once
// The tokens of the clrmamepro text format: words, quoted strings and parentheses.
//
// A word runs up to white space, a parenthesis or a quote. A string runs from '"' to the
// next '"' that is not escaped; inside it \" stands for a quote and \\ for a backslash,
// and any other backslash is kept as it is (names hold Windows paths). Strings may span
// lines. Lines end with LF, CR LF or CR alone.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel {

struct DatToken {
    enum class Kind { Word, String, Open, Close, End, Error };
    Kind kind = Kind::End;
    std::string text;      // the word or the string's contents; for Error, what is wrong
    std::size_t line = 1;  // where the token starts
};

class DatTokenizer {
  public:
    explicit DatTokenizer(std::string_view text) : text_(text) {}

    // The next token; End at the end of the text, and again after it. After an Error the
    // rest of the text is not read.
    DatToken next();

  private:
    DatToken string_token();
    DatToken word_token();
    bool ends_line(std::size_t at) const;

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

}  // namespace kestrel
