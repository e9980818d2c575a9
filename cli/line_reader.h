#pragma once
// Lines a person types, read on a thread of their own, so that a command can wait for a line
// and for something else at once (a dumper plugged in, Ctrl-C).

#include <chrono>
#include <istream>
#include <memory>
#include <optional>
#include <string>

namespace kestrel::cli {

class LineReader {
  public:
    // Reads `input` until its end. The reading thread outlives the reader when it is still
    // waiting for a line: nothing can wake a read of standard input.
    explicit LineReader(std::istream& input);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    enum class Got { Line, Nothing, End };
    // The next line, waiting up to `wait`: Line (in `line`, without its line end), Nothing
    // when none came in time, End when the input ended and every line was taken.
    Got next(std::chrono::milliseconds wait, std::string& line);

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace kestrel::cli
