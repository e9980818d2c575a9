#pragma once
// Kestrel's cache folder: what it keeps there can be made again from the files themselves.
//   Linux:   $XDG_CACHE_HOME/kestrel, or ~/.cache/kestrel when XDG_CACHE_HOME is unset,
//            empty or not an absolute path (cache_folder_xdg.cpp)
//   Windows: the local application data folder's Kestrel\cache, usually
//            %LOCALAPPDATA%\Kestrel\cache (cache_folder_win32.cpp)
// The folder need not exist. Empty when the system names no such folder (no home).

#include <filesystem>

namespace kestrel {

std::filesystem::path default_cache_folder();

}  // namespace kestrel
