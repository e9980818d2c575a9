#pragma once
// Where the user keeps DAT files: the "dat" folder in Kestrel's data folder.
//   Linux:   $XDG_DATA_HOME/kestrel/dat, or ~/.local/share/kestrel/dat when XDG_DATA_HOME
//            is unset, empty or not an absolute path (dat_folder_xdg.cpp)
//   Windows: the roaming application data folder's Kestrel\dat, usually
//            %APPDATA%\Kestrel\dat (dat_folder_win32.cpp)
// The folder need not exist. Empty when the system names no such folder (no home).

#include <filesystem>

namespace kestrel {

std::filesystem::path default_dat_folder();

}  // namespace kestrel
