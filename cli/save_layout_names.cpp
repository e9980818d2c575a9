#include "cli/save_layout_names.h"

namespace kestrel::cli {

const std::map<std::string, SaveLayout>& save_layout_names() {
    static const std::map<std::string, SaveLayout> names = {
        {"packed", SaveLayout::Packed},
        {"odd-bytes", SaveLayout::OddBytes},
        {"doubled", SaveLayout::Doubled},
        {"doubled-padded", SaveLayout::DoubledPadded},
    };
    return names;
}

std::string save_layout_name(SaveLayout layout) {
    for (const auto& [name, named] : save_layout_names()) {
        if (named == layout)
            return name;
    }
    return {};
}

}  // namespace kestrel::cli
