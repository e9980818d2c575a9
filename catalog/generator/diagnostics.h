#pragma once
// Error collection for one data file: every problem is reported as "<file>:<line>: <what>".

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kestrel::catalog_gen {

// The errors found in one data file, in the order they were found.
class Diagnostics {
  public:
    // Errors will name `file` as given on the command line.
    explicit Diagnostics(std::string file) : file_(std::move(file)) {}

    // Records an error at a one-based line number; line 0 stands for the whole file.
    void error(std::size_t line, const std::string& what);

    // True while no error has been recorded.
    bool ok() const { return messages_.empty(); }

    // The recorded errors, each already formatted with file and line.
    const std::vector<std::string>& messages() const { return messages_; }

  private:
    std::string file_;
    std::vector<std::string> messages_;
};

}  // namespace kestrel::catalog_gen
