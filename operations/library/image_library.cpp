/*
 * Keeps a folder of cartridge images in which a new image is not stored when its bytes are already
 * there. One half builds names, from a title made safe, a number and an extension. The other half
 * searches the folder itself, not its sub-folders: it filters by size, then compares SHA-1s, taken
 * from the cache where it knows the file and by reading it otherwise. Shelving joins the two,
 * searching first and moving the finished file to a free name only when nothing matched. A single
 * read buffer is moved from candidate to candidate through the whole search.
 */
#include "operations/library/image_library.h"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "device/image_hashes.h"
#include "device/move_file.h"
#include "device/whole_file.h"
#include "operations/library/image_files.h"
#include "operations/safe_file_name.h"

#ifdef _WIN32
#include <process.h>
#define kestrel_process_id _getpid
#else
#include <unistd.h>
#define kestrel_process_id getpid
#endif

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Numbered names stop somewhere: a folder of a thousand images of one title is no library.
constexpr int kLastNumber = 999;

std::string console_extension(Console console) {
    return console == Console::MD ? ".md" : ".sms";
}

// Without the fallback, a title of which nothing is left would give a file name that is an
// extension alone, such as ".md".
std::string safe_title(const std::string& title) {
    const std::string name = safe_file_name(title);
    return name.empty() ? "cartridge" : name;
}

}  // namespace

std::string image_path_in(const std::string& folder, Console console, const std::string& title,
                          int number, ImageForm form) {
    std::string name = safe_title(title);
    // Number 1 is not written out, so shelve_image can count from 1 and try the plain name first.
    if (number > 1)
        name += " (" + std::to_string(number) + ")";
    name += form == ImageForm::TorrentZip ? ".zip" : console_extension(console);
    return (fs::u8path(folder) / fs::u8path(name)).u8string();
}

std::string image_entry_name(Console console, const std::string& title) {
    return safe_title(title) + console_extension(console);
}

bool names_zip_archive(const std::string& path) {
    // The length is tested first because size() - 4 is unsigned: for "a.z" it would wrap to a huge
    // position and substr would throw.
    if (path.size() < 4)
        return false;
    std::string extension = path.substr(path.size() - 4);
    // The cast to unsigned char matters: tolower is undefined for a negative char, which a byte of
    // a UTF-8 name can be.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".zip";
}

std::string dat_rom_title(const std::string& rom_name) {
    const std::size_t dot = rom_name.rfind('.');
    // The last dot starts an extension only when something stands before it, at most four
    // characters follow and none of them is a space. "Game (World).md" has 3 characters from the
    // dot on and is cut; "Vol. 2" also has 3, but the space keeps it whole.
    if (dot == std::string::npos || dot == 0 || rom_name.size() - dot > 5 ||
        rom_name.find(' ', dot) != std::string::npos)
        return rom_name;
    return rom_name.substr(0, dot);
}

// The name is the same at each call in one process, so two dumps running at once in it must not
// share a folder.
std::string temporary_image_path(const std::string& folder) {
    const std::string name = ".kestrel-dump-" + std::to_string(kestrel_process_id()) + ".part";
    return (fs::u8path(folder) / fs::u8path(name)).u8string();
}

bool make_folder(const std::string& folder, FileError& cause) {
    std::error_code error;
    const fs::path path = fs::u8path(folder);
    fs::create_directories(path, error);
    // A path that exists as a file need not make create_directories fail, so the type is asked for
    // as well. The last test of `error` keeps the cause when is_directory itself fails, instead of
    // overwriting it with not_a_directory.
    if (!error && !fs::is_directory(path, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        cause = file_error(error, FileAccess::Make);
    return !error;
}

namespace {

// An image entry of the archive at `path` of `size` bytes whose SHA-1 is `sha1`. An entry
// that `cache` knows unchanged (the archive's identity, the entry's name, size and CRC-32)
// is not read; what is read is kept in it.
std::optional<ImageFile> archive_image_like(const std::string& path, std::uint64_t size,
                                            const std::string& sha1,
                                            std::vector<std::uint8_t>& buffer, HashCache* cache,
                                            std::int64_t seen_ns) {
    const std::optional<HashCacheKey> archive_key = cache ? hash_cache_key(path) : std::nullopt;
    for (const ArchiveEntry& entry : list_archive(path).entries) {
        if (entry.size != size || !console_of_extension(entry.name))
            continue;
        // Each entry fills in its own copy of the archive's key, so the archive is identified once
        // and no entry's fields carry over to the next.
        std::optional<HashCacheKey> key = archive_key;
        if (key) {
            key->entry = entry.name;
            key->entry_size = size;
            key->entry_crc = entry.crc32.value_or(0);
        }
        // The console is set to MD whatever the extension says: the result tells where the image
        // lies, not which console it is for.
        const ImageFile found{path, Console::MD, size, std::nullopt, entry, std::nullopt};
        if (const std::optional<ImageHashes> known = key ? cache->find(*key) : std::nullopt) {
            if (known->sha1 == sha1)
                return found;
            // A known hash settles the matter both ways: a different SHA-1 passes over the entry
            // without reading it.
            continue;
        }
        // The buffer's memory goes into the read and comes back through image.bytes below, after a
        // failure too. An entry that cannot be read is passed over, not reported.
        ImageBytes image = read_archive_entry(path, entry, size, std::move(buffer));
        if (!image.failure) {
            const ImageHashes hashes = cache
                                           ? hash_image(image.bytes.data(), image.bytes.size())
                                           : hashes_but_md5(image.bytes.data(), image.bytes.size());
            // A key exists only when `cache` was given, so this test covers the null pointer as
            // well.
            if (key)
                cache->store(*key, hashes, seen_ns);
            if (hashes.sha1 == sha1)
                return found;
        }
        buffer = std::move(image.bytes);
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageFile> image_file_like(const std::string& folder, std::uint64_t size,
                                         const std::string& sha1, const std::string& except,
                                         HashCache* cache) {
    std::error_code error;
    const fs::path skipped = fs::u8path(except);
    std::vector<std::uint8_t> buffer;
    // Taken once, before any file is looked at, so the time stored with a hash is no later than
    // the reading of its file.
    const std::int64_t seen_ns = system_time_ns();
    // An error ends the walk without an exception. A folder that cannot be opened therefore gives
    // the same empty result as one with no match.
    for (fs::directory_iterator entry(fs::u8path(folder), error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code stat_error;
        // Archives branch off before the size test below, because their own size says nothing
        // about the size of the images in them.
        if (is_archive_name(entry->path().u8string()) && entry->is_regular_file(stat_error)) {
            if (std::optional<ImageFile> found = archive_image_like(entry->path().u8string(), size,
                                                                    sha1, buffer, cache, seen_ns))
                return found;
            continue;
        }
        // The size first: only an image of the same size can hold the same bytes.
        if (!entry->is_regular_file(stat_error) || entry->file_size(stat_error) != size ||
            stat_error || (!except.empty() && entry->path() == skipped))
            continue;
        const std::string path = entry->path().u8string();
        const ImageFile found{path, Console::MD, size, std::nullopt, std::nullopt, std::nullopt};
        const std::optional<HashCacheKey> key = cache ? hash_cache_key(path) : std::nullopt;
        if (const std::optional<ImageHashes> known = key ? cache->find(*key) : std::nullopt) {
            if (known->sha1 == sha1)
                return found;
            continue;
        }
        WholeFile file = read_whole_file(entry->path(), size, std::move(buffer));
        if (!file.failure) {
            // All four, for the cache; otherwise the SHA-1 alone would do.
            const ImageHashes hashes = cache ? hash_image(file.bytes.data(), file.bytes.size())
                                             : hashes_but_md5(file.bytes.data(), file.bytes.size());
            if (key)
                cache->store(*key, hashes, seen_ns);
            if (hashes.sha1 == sha1)
                return found;
        }
        buffer = std::move(file.bytes);
    }
    return std::nullopt;
}

ShelvedImage shelve_image(const std::string& folder, const std::string& written, Console console,
                          const std::string& title, std::uint64_t size, const std::string& sha1,
                          ImageForm form, HashCache* cache) {
    std::error_code error;
    // `written` is passed as the exception because the search tests plain files by size and hash,
    // not by extension: a plain image would otherwise match itself and be removed as a duplicate.
    const std::optional<ImageFile> there = image_file_like(folder, size, sha1, written, cache);
    // Flushed before the outcomes part, so the hashes learnt in the search are handed on whichever
    // way shelving ends.
    if (cache)
        cache->flush();
    if (there) {
        // A failed removal is ignored: the answer is still AlreadyThere, though the file may stay.
        fs::remove(fs::u8path(written), error);
        return {Shelved::AlreadyThere, image_name(*there), there->path};
    }
    // The move itself finds out whether a name is taken: any result but Moved and Failed leads to
    // the next number. With "Name.md" and "Name (2).md" taken, the third turn stores "Name
    // (3).md". Failed ends the loop at once.
    for (int number = 1; number <= kLastNumber; ++number) {
        const std::string path = image_path_in(folder, console, title, number, form);
        const MoveResult moved = move_without_replacing(written, path);
        if (moved == MoveResult::Moved)
            return {Shelved::Stored, path, path};
        if (moved == MoveResult::Failed)
            break;
    }
    // Reached after a failed move or when all 999 names are taken. The finished image is deleted
    // here, so the caller has nothing left to try again with.
    fs::remove(fs::u8path(written), error);
    return {Shelved::NotStored, {}, {}};
}

}  // namespace kestrel
