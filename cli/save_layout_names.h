#pragma once
// The save file layouts as kestrel-cli names them on its command line and in its output.

#include <map>
#include <string>

#include "operations/saves/save_layout.h"

namespace kestrel::cli {

// "packed", "odd-bytes", "doubled", "doubled-padded", each with its layout.
const std::map<std::string, SaveLayout>& save_layout_names();

// The name of `layout` in that table.
std::string save_layout_name(SaveLayout layout);

}  // namespace kestrel::cli
