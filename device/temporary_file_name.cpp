#include <cctype>

#include "device/atomic_file.h"

namespace kestrel {

bool is_temporary_file_name(const std::string& name) {
    static const std::string kMark = ".kestrel-";
    constexpr std::size_t kSuffix = 6;
    // A dot, at least one character of the target's name, the mark, the suffix.
    if (name.size() < 1 + 1 + kMark.size() + kSuffix || name.front() != '.')
        return false;
    const std::size_t mark = name.size() - kSuffix - kMark.size();
    if (name.compare(mark, kMark.size(), kMark) != 0)
        return false;
    for (std::size_t i = name.size() - kSuffix; i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i])) ||
            static_cast<unsigned char>(name[i]) >= 0x80)
            return false;
    }
    return true;
}

}  // namespace kestrel
