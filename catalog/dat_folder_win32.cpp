#include <windows.h>
// after windows.h
#include <knownfolders.h>
#include <shlobj.h>

#include "catalog/dat_folder.h"

namespace kestrel {

std::filesystem::path default_dat_folder() {
    PWSTR roaming = nullptr;
    std::filesystem::path folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming) == S_OK) {
        folder = std::filesystem::path(roaming) / L"Kestrel" / L"dat";
    }
    CoTaskMemFree(roaming);  // also owed when the call fails
    return folder;
}

}  // namespace kestrel
