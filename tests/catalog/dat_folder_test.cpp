// The user's DAT folder as the running system names it.

#include "catalog/dat_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/scoped_variable.h"

namespace kestrel {
namespace {

#ifdef _WIN32

TEST(DatFolder, IsKestrelDatInTheRoamingApplicationDataFolder) {
    const wchar_t* appdata = _wgetenv(L"APPDATA");
    ASSERT_NE(appdata, nullptr);
    EXPECT_EQ(default_dat_folder(), std::filesystem::path(appdata) / L"Kestrel" / L"dat");
}

#else

TEST(DatFolder, FollowsXdgDataHomeAndElseHome) {
    struct Case {
        const char* data_home;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/data/me", "/home/me", "/data/me/kestrel/dat"},
        {nullptr, "/home/me", "/home/me/.local/share/kestrel/dat"},
        {"", "/home/me", "/home/me/.local/share/kestrel/dat"},
        {"relative/share", "/home/me", "/home/me/.local/share/kestrel/dat"},
        {"/data/me", nullptr, "/data/me/kestrel/dat"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data_home ? c.data_home : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        test::ScopedVariable data_home("XDG_DATA_HOME", c.data_home);
        test::ScopedVariable home("HOME", c.home);
        EXPECT_EQ(default_dat_folder(), std::filesystem::path(c.folder));
    }
}

#endif

}  // namespace
}  // namespace kestrel
