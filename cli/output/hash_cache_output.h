#pragma once
// The hash cache as the commands that count and check image files open it: a line on
// standard error when it cannot be used or a file was set aside, never a failed command.

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/command_io.h"
#include "operations/library/hash_cache.h"

namespace kestrel::cli {

// The cache in the cache folder; none, with a line saying so, when it cannot be opened.
std::unique_ptr<HashCache> open_hash_cache(const CommandIo& io);

// After the run: a line when the cache stopped being used on the way (its hashes are then
// not all kept).
void tell_hash_cache_failure(const HashCache* cache, const CommandIo& io);

// JSON's "hash_cache": the file, and of the files looked at how many the cache answered for
// ("from_cache"); null when there was no cache.
nlohmann::json hash_cache_json(const HashCache* cache, std::size_t from_cache);

}  // namespace kestrel::cli
