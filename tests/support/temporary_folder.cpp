#include "tests/support/temporary_folder.h"

#include <random>
#include <string>

namespace kestrel::test {

TemporaryFolder::TemporaryFolder() {
    std::random_device random;
    for (;;) {
        path_ =
            std::filesystem::temp_directory_path() / ("kestrel-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(path_))
            return;
    }
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace kestrel::test
