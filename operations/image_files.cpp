#include "operations/image_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace kestrel {
namespace {

std::string lower_extension(const std::string& path) {
    const std::size_t dot = path.find_last_of("./\\");
    if (dot == std::string::npos || path[dot] != '.')
        return {};
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::uint64_t size_of(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

// Adds the image files of `folder` to `files` and its sub-folders to `pending`; a folder
// that cannot be listed whole is added as an entry that says so.
void list_folder(const std::filesystem::path& folder, std::optional<Console> console,
                 std::vector<ImageFile>& files, std::vector<std::filesystem::path>& pending) {
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    for (const std::filesystem::directory_iterator end; !error && entry != end;
         entry.increment(error)) {
        std::error_code type_error;
        // symlink_status: a link to a folder is not followed.
        if (entry->symlink_status(type_error).type() == std::filesystem::file_type::directory) {
            pending.push_back(entry->path());
            continue;
        }
        const std::string path = entry->path().u8string();
        const std::optional<Console> named = console_of_extension(path);
        if (!named)
            continue;
        files.push_back(
            {path, console.value_or(*named), size_of(entry->path()), std::nullopt, std::nullopt});
    }
    if (error)
        files.push_back({folder.u8string(), console.value_or(Console::MD), 0,
                         VerifyFailure::FolderNotListed, std::nullopt});
}

}  // namespace

std::optional<Console> console_of_extension(const std::string& path) {
    const std::string extension = lower_extension(path);
    if (extension == ".md" || extension == ".gen" || extension == ".bin")
        return Console::MD;
    if (extension == ".sms")
        return Console::SMS;
    return std::nullopt;
}

std::vector<ImageFile> collect_image_files(std::vector<ImageFile> files,
                                           const std::vector<std::string>& folders,
                                           std::optional<Console> console) {
    for (ImageFile& file : files)
        file.size = size_of(std::filesystem::u8path(file.path));
    // A stack of folders still to list: nesting, however deep, needs no recursion.
    std::vector<std::filesystem::path> pending;
    for (const std::string& folder : folders)
        pending.push_back(std::filesystem::u8path(folder));
    while (!pending.empty()) {
        const std::filesystem::path folder = std::move(pending.back());
        pending.pop_back();
        list_folder(folder, console, files, pending);
    }
    // A file named and also found in a folder is checked once, however its name was written
    // ("a/b.md" and the walk's "a\\b.md" on Windows).
    const auto key = [](const ImageFile& file) {
        return std::filesystem::u8path(file.path).lexically_normal().make_preferred().u8string();
    };
    std::stable_sort(files.begin(), files.end(),
                     [&](const ImageFile& a, const ImageFile& b) { return key(a) < key(b); });
    files.erase(
        std::unique(files.begin(), files.end(),
                    [&](const ImageFile& a, const ImageFile& b) { return key(a) == key(b); }),
        files.end());
    return files;
}

}  // namespace kestrel
