#include "cli/dat_loading.h"

#include "catalog/dat_folder.h"

namespace kestrel::cli {

LoadedDats load_dats(const std::vector<std::string>& files) {
    LoadedDats loaded;
    const std::filesystem::path folder = default_dat_folder();
    loaded.folder = folder.u8string();
    std::vector<std::filesystem::path> paths;
    for (const std::string& file : files)
        paths.push_back(std::filesystem::u8path(file));
    loaded.library.load(folder, paths);
    return loaded;
}

}  // namespace kestrel::cli
