#include "catalog/generator/diagnostics.h"

namespace kestrel::catalog_gen {

void Diagnostics::error(std::size_t line, const std::string& what) {
    const std::string where = line == 0 ? file_ : file_ + ":" + std::to_string(line);
    messages_.push_back(where + ": " + what);
}

}  // namespace kestrel::catalog_gen
