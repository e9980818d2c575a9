#include "cli/dat_loading.h"

#include <algorithm>

#include "catalog/dat_folder.h"
#include "catalog/printable_text.h"
#include "cli/output/text_output.h"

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

std::optional<std::string> unread_named_dats(const std::vector<std::string>& files,
                                             const DatLibrary& library) {
    std::vector<std::string> unread;
    for (const std::string& file : files) {
        const std::string path = std::filesystem::u8path(file).u8string();
        const bool failed = std::any_of(library.errors().begin(), library.errors().end(),
                                        [&](const DatError& error) { return error.path == path; });
        if (failed && std::find(unread.begin(), unread.end(), file) == unread.end())
            unread.push_back(file);
    }
    if (unread.empty())
        return std::nullopt;
    return std::to_string(unread.size()) + " of the DATs given with --dat " +
           (unread.size() == 1 ? "was" : "were") + " not read: " + printable(unread.front()) +
           (unread.size() > 1 ? ", ..." : "");
}

LoadedDats load_dats_telling(const std::vector<std::string>& files, const CommandIo& io) {
    LoadedDats dats = load_dats(files);
    for (const std::string& error : dat_error_lines(dats.library.errors()))
        io.message({"DAT not read: " + error});
    return dats;
}

}  // namespace kestrel::cli
