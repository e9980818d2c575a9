// Following the dumper drives: the watch answers only changes and never waits for a running
// operation; the wait for the next cartridge takes a request or a drive that came back.

#include "operations/dumper/dumper_watch.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>

#include "device/platform.h"
#include "sim/sim_dumper.h"
#include "sim/sim_platform.h"
#include "tests/sim/installed_sim_platform.h"

namespace kestrel::test {
namespace {

// The dumper is built but not attached, so each test starts with no dumper drive and decides
// itself when drive E appears and goes.
class DumperWatchTest : public ::testing::Test {
  protected:
    sim::testing::InstalledSimPlatform platform_;
    sim::SimDumper dumper_{sim::Console::MD, std::vector<std::uint8_t>(128 * 1024, 0x5a), "WATCHED",
                           std::array<std::uint8_t, 16>{'F', 'W'}};
};

TEST_F(DumperWatchTest, AnswersChangesOnlyAndWaitsForNoOperation) {
    DumperWatch watch;
    ASSERT_TRUE(watch.changes().has_value());  // the first look always answers
    EXPECT_TRUE(watch.dumpers().empty());
    // Nothing changed since the look before, so the answer is an empty optional, which differs
    // from an answer holding an empty list.
    EXPECT_FALSE(watch.changes().has_value());

    platform_.attach('E', &dumper_);
    {
        // An operation holds the device: the change waits for a later look.
        std::lock_guard<std::mutex> operation(device_lock());
        // This thread already holds the lock, so a look that blocked on it would hang the test
        // here; it has to return without an answer instead.
        EXPECT_FALSE(watch.changes().has_value());
    }
    // The look made under the lock must not have used up the change: the attach is still reported
    // now, once.
    const auto came = watch.changes();
    ASSERT_TRUE(came.has_value());
    ASSERT_EQ(came->size(), 1u);
    EXPECT_EQ(came->front().letter, 'E');
    EXPECT_EQ(came->front().label, "WATCHED");
    EXPECT_FALSE(watch.changes().has_value());

    platform_.detach('E');
    const auto went = watch.changes();
    ASSERT_TRUE(went.has_value());
    // A drive that goes away is a change too, answered with a list that is present but empty.
    EXPECT_TRUE(went->empty());
}

// Two drives made here differ only in the volume and the mount point built from it; letter, label
// and firmware id stay the same.
DumperDrive drive(const std::string& volume) {
    return {'E', "/media/" + volume, "LABEL", "FW", volume};
}

TEST(NextCartridgeWaitTest, ARequestOrADumperThatCameBack) {
    const std::vector<DumperDrive> none;
    const std::vector<DumperDrive> first = {drive("dev-0-41")};
    const std::vector<DumperDrive> again = {drive("dev-0-42")};  // mounted anew
    struct Case {
        const char* what;
        std::vector<DumperDrive> at_start;
        bool asked;
        std::vector<std::vector<DumperDrive>> seen;
        bool ready;
    };
    // A request counts only with a dumper present, and is kept until one comes. Without a request,
    // a return must show: {none, first} is ready although dev-0-41 is the starting volume, because
    // an empty look came between, and {again} is ready because dev-0-42 replaced dev-0-41.
    const Case cases[] = {
        {"nothing happened", first, false, {}, false},
        {"Enter with the dumper there", first, true, {}, true},
        {"Enter with no dumper waits for one", none, true, {}, false},
        {"Enter, then the dumper comes", none, true, {first}, true},
        {"the drive went away", first, false, {none}, false},
        {"the drive went away and came back", first, false, {none, first}, true},
        {"another volume in one look", first, false, {again}, true},
        {"the same dumper seen again", first, false, {first}, false},
    };
    for (const Case& c : cases) {
        NextCartridgeWait wait(c.at_start);
        if (c.asked)
            wait.ask();
        for (const auto& dumpers : c.seen)
            wait.saw(dumpers);
        EXPECT_EQ(wait.ready(), c.ready) << c.what;
    }
}

}  // namespace
}  // namespace kestrel::test
