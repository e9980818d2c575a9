#pragma once
// The tokens of the clrmamepro text format: words, quoted strings and parentheses.
//
// A word runs up to white space, a parenthesis or a quote. A string runs from '"' to the
// next '"' that is not escaped; inside it \" stands for a quote and \\ for a backslash,
// and any other backslash is kept as it is (names hold Windows paths). Strings may span
// lines. Lines end with LF, CR LF or CR alone. The bytes come a piece at a time
// (dat_bytes.h): a token may span pieces.

#include <cstddef>
#include <string>

#include "catalog/dat_bytes.h"

namespace kestrel {

struct DatToken {
    enum class Kind { Word, String, Open, Close, End, Error };
    Kind kind = Kind::End;
    std::string text;      // the word or the string's contents; for Error, what is wrong
    std::size_t line = 1;  // where the token starts
};

class DatTokenizer {
  public:
    // `line` is the line the bytes start on.
    explicit DatTokenizer(DatBytes& bytes, std::size_t line = 1) : bytes_(bytes), line_(line) {}

    // The next token; End at the end of the text, and again after it. After an Error the
    // rest of the text is not read.
    DatToken next();

  private:
    DatToken string_token();
    DatToken word_token();
    void count_line_end(int taken);

    DatBytes& bytes_;
    std::size_t line_;
    bool failed_ = false;
};

}  // namespace kestrel
