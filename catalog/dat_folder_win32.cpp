#include <windows.h>
// after windows.h
#include <knownfolders.h>
#include <shlobj.h>

#include "catalog/dat_folder.h"

namespace kestrel {

std::filesystem::path default_data_folder() {
    PWSTR roaming = nullptr;
    std::filesystem::path folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming) == S_OK) {
        folder = std::filesystem::path(roaming) / L"Kestrel";
    }
    CoTaskMemFree(roaming);  // also owed when the call fails
    return folder;
}

std::filesystem::path default_dat_folder() {
    const std::filesystem::path data = default_data_folder();
    return data.empty() ? data : data / L"dat";
}

}  // namespace kestrel
