// The dumper's lock file: one holder at a time, the holder named to the others, the lock
// free once its holder lets go, and no lock in a runtime folder that is not the user's
// alone.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "device/dumper_lock.h"
#include "device/dumper_lock_record.h"

namespace kestrel {
namespace {

// XDG_RUNTIME_DIR made a fresh folder for the test, put back as it was at the end.
class RuntimeFolder {
  public:
    RuntimeFolder() {
        char pattern[] = "/tmp/kestrel-lock-XXXXXX";
        path = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            old_ = old;
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (old_)
            setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;

  private:
    std::optional<std::string> old_;
};

TEST(DumperLock, OneHolderAtATimeNamedToTheOthers) {
    RuntimeFolder runtime;
    auto first = std::make_unique<DumperLock>("dev-8-17");
    ASSERT_EQ(first->try_take(nullptr), DumperLock::Attempt::Taken);

    DumperLock second("dev-8-17");
    DumperLockHolder holder;
    EXPECT_EQ(second.try_take(&holder), DumperLock::Attempt::Held);
    EXPECT_EQ(holder.program, current_program_name());
    EXPECT_EQ(holder.process_id, getpid());

    // Another dumper is another lock.
    DumperLock other_dumper("dev-8-33");
    EXPECT_EQ(other_dumper.try_take(nullptr), DumperLock::Attempt::Taken);

    first.reset();
    EXPECT_EQ(second.try_take(&holder), DumperLock::Attempt::Taken);
    struct stat facts {};
    ASSERT_EQ(stat((runtime.path + "/kestrel").c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0700u);
}

TEST(DumperLock, NoLockInAFolderOthersCouldReach) {
    {
        RuntimeFolder runtime;
        ASSERT_EQ(mkdir((runtime.path + "/kestrel").c_str(), 0755), 0);
        chmod((runtime.path + "/kestrel").c_str(), 0755);
        DumperLock lock("dev-8-17");
        EXPECT_EQ(lock.try_take(nullptr), DumperLock::Attempt::Unavailable);
    }
    {
        RuntimeFolder runtime;
        ASSERT_EQ(mkdir((runtime.path + "/elsewhere").c_str(), 0700), 0);
        ASSERT_EQ(symlink("elsewhere", (runtime.path + "/kestrel").c_str()), 0);
        DumperLock lock("dev-8-17");
        EXPECT_EQ(lock.try_take(nullptr), DumperLock::Attempt::Unavailable);
    }
}

TEST(DumperLockRecord, ReadsWhatItWritesAndNothingElse) {
    const DumperLockHolder holder =
        parse_dumper_lock_record(dumper_lock_record({"kestrel-cli", 4242}));
    EXPECT_EQ(holder.program, "kestrel-cli");
    EXPECT_EQ(holder.process_id, 4242);
    EXPECT_EQ(dumper_lock_record({"bad\nname", 7}), "bad?name\n7\n");
    for (const char* text : {"", "kestrel\n", "kestrel\n42", "kestrel\nx\n", "kestrel\n-3\n"}) {
        const DumperLockHolder nobody = parse_dumper_lock_record(text);
        EXPECT_EQ(nobody.program, "") << text;
        EXPECT_EQ(nobody.process_id, 0) << text;
    }
    EXPECT_EQ(dumper_lock_file_name("volume-{12ab-34}"), "dumper-volume-{12ab-34}.lock");
    EXPECT_EQ(dumper_lock_file_name("../x"), "dumper-___x.lock");
}

}  // namespace
}  // namespace kestrel
