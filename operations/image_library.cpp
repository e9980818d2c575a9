#include "operations/image_library.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "device/image_hashes.h"
#include "device/move_file.h"
#include "device/whole_file.h"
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

}  // namespace

std::string image_path_in(const std::string& folder, Console console, const std::string& title,
                          int number) {
    std::string name = safe_file_name(title);
    if (name.empty())
        name = "cartridge";
    if (number > 1)
        name += " (" + std::to_string(number) + ")";
    name += console == Console::MD ? ".md" : ".sms";
    return (fs::u8path(folder) / fs::u8path(name)).u8string();
}

std::string dat_rom_title(const std::string& rom_name) {
    const std::size_t dot = rom_name.rfind('.');
    if (dot == std::string::npos || dot == 0 || rom_name.size() - dot > 5 ||
        rom_name.find(' ', dot) != std::string::npos)
        return rom_name;
    return rom_name.substr(0, dot);
}

std::string temporary_image_path(const std::string& folder) {
    const std::string name = ".kestrel-dump-" + std::to_string(kestrel_process_id()) + ".part";
    return (fs::u8path(folder) / fs::u8path(name)).u8string();
}

bool make_folder(const std::string& folder, FileError& cause) {
    std::error_code error;
    const fs::path path = fs::u8path(folder);
    fs::create_directories(path, error);
    if (!error && !fs::is_directory(path, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        cause = file_error(error, FileAccess::Make);
    return !error;
}

std::string image_file_like(const std::string& folder, std::uint64_t size, const std::string& sha1,
                            const std::string& except, HashCache* cache) {
    std::error_code error;
    const fs::path skipped = fs::u8path(except);
    std::vector<std::uint8_t> buffer;
    const std::int64_t seen_ns = system_time_ns();
    for (fs::directory_iterator entry(fs::u8path(folder), error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code stat_error;
        // The size first: only an image of the same size can hold the same bytes.
        if (!entry->is_regular_file(stat_error) || entry->file_size(stat_error) != size ||
            stat_error || (!except.empty() && entry->path() == skipped))
            continue;
        const std::string path = entry->path().u8string();
        const std::optional<HashCacheKey> key = cache ? hash_cache_key(path) : std::nullopt;
        if (const std::optional<ImageHashes> known = key ? cache->find(*key) : std::nullopt) {
            if (known->sha1 == sha1)
                return path;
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
                return path;
        }
        buffer = std::move(file.bytes);
    }
    return {};
}

ShelvedImage shelve_image(const std::string& folder, const std::string& written, Console console,
                          const std::string& title, std::uint64_t size, const std::string& sha1,
                          HashCache* cache) {
    std::error_code error;
    const std::string there = image_file_like(folder, size, sha1, written, cache);
    if (cache)
        cache->flush();
    if (!there.empty()) {
        fs::remove(fs::u8path(written), error);
        return {Shelved::AlreadyThere, there};
    }
    for (int number = 1; number <= kLastNumber; ++number) {
        const std::string path = image_path_in(folder, console, title, number);
        const MoveResult moved = move_without_replacing(written, path);
        if (moved == MoveResult::Moved)
            return {Shelved::Stored, path};
        if (moved == MoveResult::Failed)
            break;
    }
    fs::remove(fs::u8path(written), error);
    return {Shelved::NotStored, {}};
}

}  // namespace kestrel
