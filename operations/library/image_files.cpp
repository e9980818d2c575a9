/*
 * Turns named files and folders into one sorted list of images without duplicates, and reads the
 * bytes of any image on it. Plain files go straight into the list, while archives are gathered by
 * path first and opened once the folder walk has ended. Trouble with a folder, an archive or an
 * entry does not stop the collecting: it becomes an element of the list with its failure set, so
 * callers must look at that field. Reading later branches on whether an element has an archive
 * entry.
 */
#include "operations/library/image_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace kestrel {
namespace {

std::string lower_extension(const std::string& path) {
    // Searching for separators along with the dot keeps a folder's dot from counting:
    // "set.md/readme" stops at the slash and has no extension.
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
    // A size that cannot be had becomes 0 rather than an error, so the file stays in the list.
    return error ? 0 : size;
}

// Adds the image entries of the archive at `path` to `files`, or one entry that says why
// it could not be listed.
void add_archive_images(const std::string& path, std::optional<Console> console,
                        std::vector<ImageFile>& files) {
    ArchiveListing listing = list_archive(path);
    if (listing.failure) {
        // With no entry to go by, the element stands for the archive itself: its size is that of
        // the archive file, and the console falls back to MD when none was given.
        files.push_back({path, console.value_or(Console::MD),
                         size_of(std::filesystem::u8path(path)), listing.failure, std::nullopt,
                         std::nullopt});
        return;
    }
    for (ArchiveEntry& entry : listing.entries) {
        // The extension decides whether an entry is listed at all, even when the caller gave a
        // console; that console only replaces the one the extension names.
        const std::optional<Console> named = console_of_extension(entry.name);
        if (!named)
            continue;
        const Console as = console.value_or(*named);
        std::optional<VerifyFailure> failure;
        // Both refusals come from the listing alone, before anything is expanded. An entry with no
        // listed size passes here with size 0, and read_image() still holds it to the limit.
        if (entry.encrypted)
            failure = VerifyFailure::Encrypted;
        else if (entry.size && *entry.size > largest_image(as))
            failure = VerifyFailure::EntryTooLarge;
        const std::uint64_t size = entry.size.value_or(0);
        files.push_back({path, as, size, failure, std::move(entry), std::nullopt});
    }
}

// Adds the image files of `folder` to `files`, its archives to `archives` and its
// sub-folders to `pending`; a folder that cannot be listed whole is added as an entry that
// says so.
void list_folder(const std::filesystem::path& folder, std::optional<Console> console,
                 std::vector<ImageFile>& files, std::vector<std::string>& archives,
                 std::vector<std::filesystem::path>& pending) {
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    for (const std::filesystem::directory_iterator end; !error && entry != end;
         entry.increment(error)) {
        // Kept apart from `error`, so that one entry whose type cannot be read does not end the
        // loop; it is then judged by its name.
        std::error_code type_error;
        // symlink_status: a link to a folder is not followed.
        if (entry->symlink_status(type_error).type() == std::filesystem::file_type::directory) {
            pending.push_back(entry->path());
            continue;
        }
        const std::string path = entry->path().u8string();
        if (is_archive_name(path)) {
            archives.push_back(path);
            continue;
        }
        const std::optional<Console> named = console_of_extension(path);
        if (!named)
            continue;
        files.push_back({path, console.value_or(*named), size_of(entry->path()), std::nullopt,
                         std::nullopt, std::nullopt});
    }
    // Reached with an error from opening the folder or from a later step. Images found before the
    // error stay in `files` beside this element.
    if (error)
        files.push_back({folder.u8string(), console.value_or(Console::MD), 0,
                         VerifyFailure::FolderNotListed, std::nullopt, std::nullopt});
}

// The same file however its name was written ("a/b.md" and the walk's "a\\b.md" on
// Windows).
std::string path_key(const std::string& path) {
    // Works on the text alone: "a/./b.md" and "a/b.md" give one key, but a relative and an
    // absolute path to the same file, or a link and its target, give two.
    return std::filesystem::u8path(path).lexically_normal().make_preferred().u8string();
}

}  // namespace

std::string image_name(const ImageFile& file) {
    return image_name(file.path, file.entry ? file.entry->name : std::string());
}

std::string image_name(const std::string& path, const std::string& entry) {
    return entry.empty() ? path : path + " \u203a " + entry;
}

ImageBytes read_image(const ImageFile& file, std::vector<std::uint8_t> buffer) {
    if (!file.entry)
        return read_image_file(file.path, file.console, std::move(buffer));
    return read_archive_entry(file.path, *file.entry, largest_image(file.console),
                              std::move(buffer));
}

ImageFile single_archive_image(const std::string& path, std::optional<Console> console) {
    std::vector<ImageFile> images;
    add_archive_images(path, console, images);
    // An archive that could not be listed also gives exactly one element, so its own failure is
    // returned here and not NoImageInArchive.
    if (images.size() == 1)
        return images.front();
    ImageFile none{path,
                   console.value_or(Console::MD),
                   0,
                   VerifyFailure::NoImageInArchive,
                   std::nullopt,
                   std::nullopt};
    if (images.size() > 1)
        none.failure = VerifyFailure::SeveralImagesInArchive;
    return none;
}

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
    std::vector<std::string> archives;
    std::vector<ImageFile> images;
    for (ImageFile& file : files) {
        if (is_archive_name(file.path) && !file.entry) {
            archives.push_back(file.path);
            continue;
        }
        file.size = size_of(std::filesystem::u8path(file.path));
        images.push_back(std::move(file));
    }
    // A stack of folders still to list: nesting, however deep, needs no recursion.
    std::vector<std::filesystem::path> pending;
    for (const std::string& folder : folders)
        pending.push_back(std::filesystem::u8path(folder));
    while (!pending.empty()) {
        // Moved out before the pop, since list_folder() pushes onto `pending` and a reference into
        // it could dangle.
        const std::filesystem::path folder = std::move(pending.back());
        pending.pop_back();
        list_folder(folder, console, images, archives, pending);
    }
    // An archive named and also found in a folder is listed once.
    std::sort(archives.begin(), archives.end(),
              [](const std::string& a, const std::string& b) { return path_key(a) < path_key(b); });
    // std::unique drops only neighbours, hence the sort by the same key. Doing this before the
    // loop below spares opening an archive twice.
    archives.erase(std::unique(archives.begin(), archives.end(),
                               [](const std::string& a, const std::string& b) {
                                   return path_key(a) == path_key(b);
                               }),
                   archives.end());
    for (const std::string& archive : archives)
        add_archive_images(archive, console, images);
    // A file named and also found in a folder is checked once; an archive's entries keep
    // their order, as its listing gave them.
    const auto before = [](const ImageFile& a, const ImageFile& b) {
        const std::string key_a = path_key(a.path);
        const std::string key_b = path_key(b.path);
        if (key_a != key_b)
            return key_a < key_b;
        // The added 1 keeps 0 for an element without an entry, so it sorts ahead of the entry at
        // index 0, which counts as 1.
        return (a.entry ? a.entry->index + 1 : 0) < (b.entry ? b.entry->index + 1 : 0);
    };
    const auto same = [](const ImageFile& a, const ImageFile& b) {
        return path_key(a.path) == path_key(b.path) && a.entry.has_value() == b.entry.has_value() &&
               (!a.entry || a.entry->index == b.entry->index);
    };
    // Stability decides which duplicate survives: named files were added before those from
    // folders, and std::unique keeps the first, so a named file keeps the console it came with.
    std::stable_sort(images.begin(), images.end(), before);
    images.erase(std::unique(images.begin(), images.end(), same), images.end());
    return images;
}

}  // namespace kestrel
