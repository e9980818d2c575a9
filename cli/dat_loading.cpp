#include "cli/dat_loading.h"

#include "catalog/dat_folder.h"
#include "cli/text_output.h"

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

LoadedDats load_dats_telling(const std::vector<std::string>& files, const CommandIo& io) {
    LoadedDats dats = load_dats(files);
    for (const std::string& error : dat_error_lines(dats.library.errors()))
        io.message({"DAT not read: " + error});
    return dats;
}

}  // namespace kestrel::cli
