// One program at a time on a dumper: the operations wait while the dumper's lock is held
// elsewhere (here by a lock taken through a file description of its own, which flock treats
// as another holder), name the holder, give up after their wait or on cancel, and go on once
// it is let go.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "device/device_link.h"
#include "device/dumper_lock.h"
#include "operations/dump/dump.h"
#include "operations/identify/identify.h"
#include "operations/saves/save_memory_read.h"
#include "sim/sim_dumper.h"
#include "sim/sim_platform.h"
#include "tests/operations/operation_rig.h"
#include "tests/support/cartridge_builder.h"

namespace kestrel::test {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::array<std::uint8_t, 16> kFirmware = {'K', 'S', 'T', ' ', 'F', 'W'};

// The simulated dumper on drive E under a volume name of its own, as a drive of the system
// is: another holder of that name's lock keeps operations off it.
class NamedSimPlatform : public sim::SimPlatform {
  public:
    explicit NamedSimPlatform(std::string identity) : identity_(std::move(identity)) {}
    std::string volume_identity(const char* /*root*/) override { return identity_; }

  private:
    std::string identity_;
};

// The user's runtime folder made a fresh one for the test (the locks are made there), the
// dumper installed on drive E.
class DumperHoldTest : public ::testing::Test {
  protected:
    DumperHoldTest()
        : identity_("test-" + std::to_string(getpid())),
          platform_(identity_),
          rom_(sms_cartridge(256 * 1024, 0x12345678)),
          dumper_(sim::Console::SMS, rom_, "KESTREL", kFirmware) {
        char pattern[] = "/tmp/kestrel-hold-XXXXXX";
        runtime_ = mkdtemp(pattern);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        old_runtime_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        device_link = DeviceLink{};
        platform_.attach('E', &dumper_);
        set_platform(&platform_);
    }
    ~DumperHoldTest() override {
        set_platform(nullptr);
        device_link = DeviceLink{};
        if (old_runtime_)
            setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(runtime_, ignored);
    }

    // The dumper's lock, taken as another program would.
    std::unique_ptr<DumperLock> hold_elsewhere() {
        auto lock = std::make_unique<DumperLock>(identity_);
        EXPECT_EQ(lock->try_take(nullptr), DumperLock::Attempt::Taken);
        return lock;
    }
    std::string image_path() const { return runtime_ + "/image.sms"; }
    std::string in_use_text(milliseconds wait) const {
        return "DumperInUse " + current_program_name() + " " + std::to_string(getpid()) + " " +
               std::to_string(wait.count()) + " ms";
    }

    std::string identity_;
    NamedSimPlatform platform_;
    std::vector<std::uint8_t> rom_;
    sim::SimDumper dumper_;
    std::string runtime_;
    std::optional<std::string> old_runtime_;
};

TEST_F(DumperHoldTest, EveryOperationNamesTheHolderAndGivesUpAfterItsWait) {
    const auto held = hold_elsewhere();
    const milliseconds wait(300);
    const std::string gave_up =
        "DumperStillInUse " + current_program_name() + " " + std::to_string(getpid()) + " 300 ms";

    EventLog dump_log;
    DumpRequest request{Console::SMS, 256 * 1024, image_path(), {}};
    request.dumper_wait = wait;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(dump_rom(request, dump_log.sink()).outcome, DumpOutcome::DumperInUse);
    EXPECT_GE(std::chrono::steady_clock::now() - started, wait);
    EXPECT_THAT(dump_log.texts, ElementsAre(in_use_text(wait), gave_up));
    EXPECT_FALSE(std::filesystem::exists(image_path()));

    EventLog identify_log;
    const Identification found =
        identify_cartridge(Console::SMS, identify_log.sink(), nullptr, {wait, {}});
    EXPECT_TRUE(found.dumper_in_use);
    EXPECT_FALSE(found.device_found);
    EXPECT_THAT(identify_log.texts, ElementsAre(in_use_text(wait), gave_up));

    std::vector<std::string> save_events;
    SaveMemoryReadRequest save;
    save.console = Console::SMS;
    save.path = runtime_ + "/game.sav";
    save.dumper_wait = wait;
    const auto save_sink = [&](const SaveMemoryEvent& event) {
        save_events.push_back(std::holds_alternative<DumperInUse>(event)        ? "DumperInUse"
                              : std::holds_alternative<DumperStillInUse>(event) ? "DumperStillInUse"
                                                                                : "other");
    };
    EXPECT_EQ(read_save_memory(save, save_sink).outcome, SaveMemoryOutcome::DumperInUse);
    EXPECT_THAT(save_events, ElementsAre("DumperInUse", "DumperStillInUse"));

    // Nothing at all reached the dumper while it was another's.
    EXPECT_THAT(dumper_.commands(), IsEmpty());
}

TEST_F(DumperHoldTest, AWaitingDumpGoesOnOnceTheHolderLetsGo) {
    auto held = hold_elsewhere();
    std::promise<void> told;
    std::atomic<bool> said{false};
    std::vector<std::string> texts;
    DumpRequest request{Console::SMS, 256 * 1024, image_path(), {}};
    request.dumper_wait = std::chrono::seconds(30);
    auto dump = std::async(std::launch::async, [&] {
        return dump_rom(request, [&](const Event& event) {
            texts.push_back(describe(event));
            if (std::holds_alternative<DumperInUse>(event) && !said.exchange(true))
                told.set_value();
        });
    });
    ASSERT_EQ(told.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_THAT(dumper_.commands(), IsEmpty());
    held.reset();
    const DumpResult result = dump.get();
    EXPECT_EQ(result.outcome, DumpOutcome::Saved);
    EXPECT_EQ(file_bytes(image_path()), rom_);
    EXPECT_EQ(texts.front(), in_use_text(std::chrono::seconds(30)));
    EXPECT_THAT(texts, ::testing::Contains(HasSubstr("ImageSaved")));
}

TEST_F(DumperHoldTest, CancelEndsTheWait) {
    const auto held = hold_elsewhere();
    std::atomic<bool> cancel{false};
    std::vector<std::string> texts;
    DumpRequest request{Console::SMS, 256 * 1024, image_path(), [&] { return cancel.load(); }};
    request.dumper_wait = std::chrono::seconds(30);
    const auto started = std::chrono::steady_clock::now();
    const DumpResult result = dump_rom(request, [&](const Event& event) {
        texts.push_back(describe(event));
        if (std::holds_alternative<DumperInUse>(event))
            cancel = true;  // as the Cancel button or Ctrl+C would, while it waits
    });
    EXPECT_EQ(result.outcome, DumpOutcome::Canceled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_THAT(texts, ElementsAre(in_use_text(std::chrono::seconds(30)), "DumpCanceled"));
    EXPECT_FALSE(std::filesystem::exists(image_path()));
    EXPECT_THAT(dumper_.commands(), IsEmpty());
}

TEST_F(DumperHoldTest, AFreeDumperIsTakenWithoutAWordAndLetGoAfterTheRun) {
    EventLog log;
    EXPECT_TRUE(identify_cartridge(Console::SMS, log.sink()).device_found);
    EXPECT_THAT(log.texts, ::testing::Not(::testing::Contains(HasSubstr("DumperInUse"))));
    // Let go: another program takes it at once.
    DumperLock other(identity_);
    EXPECT_EQ(other.try_take(nullptr), DumperLock::Attempt::Taken);
}

}  // namespace
}  // namespace kestrel::test
