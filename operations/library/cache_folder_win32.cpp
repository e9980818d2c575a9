#include <windows.h>
// after windows.h
#include <knownfolders.h>
#include <shlobj.h>

#include "operations/library/cache_folder.h"

namespace kestrel {

std::filesystem::path default_cache_folder() {
    PWSTR local = nullptr;
    std::filesystem::path folder;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local) == S_OK)
        folder = std::filesystem::path(local) / L"Kestrel" / L"cache";
    CoTaskMemFree(local);  // also owed when the call fails
    return folder;
}

}  // namespace kestrel
