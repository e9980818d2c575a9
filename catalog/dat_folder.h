#pragma once
// Kestrel's data folder, and in it the "dat" folder where the user keeps DAT files.
//   Linux:   $XDG_DATA_HOME/kestrel, or ~/.local/share/kestrel when XDG_DATA_HOME is unset,
//            empty or not an absolute path (dat_folder_xdg.cpp)
//   Windows: the roaming application data folder's Kestrel, usually %APPDATA%\Kestrel
//            (dat_folder_win32.cpp)
// The folders need not exist. Empty when the system names no such folder (no home).

#include <filesystem>

namespace kestrel {

std::filesystem::path default_data_folder();
std::filesystem::path default_dat_folder();

}  // namespace kestrel
