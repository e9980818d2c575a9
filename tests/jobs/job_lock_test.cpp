// One job at a time uses the device: a dump started while an SMS identify run is inside
// its paging writes waits for it, so the device sees the identify's commands and reads
// and then the dump's, and the two runs' lines do not interleave.

#include <QtTest>
#include <condition_variable>
#include <mutex>

#include "device/platform.h"
#include "jobs/md_thread_dump.h"
#include "jobs/sms_thread_info.h"
#include "tests/jobs/job_rig.h"
#include "tests/sim/forwarding_platform.h"
#include "tests/support/cartridge_builder.h"
#include "tests/ui/image_hash_lines.h"

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Passes every call to the simulated platform, notes which thread opened each file, and
// can hold one thread at its first command write until released.
class GatedPlatform : public sim::testing::ForwardingPlatform {
  public:
    using ForwardingPlatform::ForwardingPlatform;

    // The thread whose first write of the command file is held.
    void hold(QThread* thread) { held_thread_ = thread; }
    // Waits until the held thread is at its first command write.
    bool wait_until_held() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return holding_; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // The thread of each file opened, in order.
    QList<QThread*> openers() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return openers_;
    }

    FileHandle open_read(const char* path) override {
        note_opener();
        return ForwardingPlatform::open_read(path);
    }
    FileHandle create_write(const char* path) override {
        note_opener();
        if (QThread::currentThread() == held_thread_) {
            std::unique_lock<std::mutex> lock(mutex_);
            holding_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        }
        return ForwardingPlatform::create_write(path);
    }

  private:
    void note_opener() {
        std::lock_guard<std::mutex> lock(mutex_);
        openers_.append(QThread::currentThread());
    }

    QThread* held_thread_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool released_ = false;
    QList<QThread*> openers_;
};

}  // namespace

class JobLockTest : public QObject {
    Q_OBJECT
  private slots:
    void dump_waits_for_a_running_identify();
};

void JobLockTest::dump_waits_for_a_running_identify() {
    const int rom_size = 524288;
    const std::vector<std::uint8_t> rom = md_cartridge(rom_size, 0);
    JobRig rig(sim::Console::MD, rom);
    GatedPlatform gate(rig.platform());
    set_platform(&gate);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("game.md");
    smsThreadInfo* identify = rig.tab().sms_info_job;
    mdThreadDump* dump = rig.tab().md_dump_job;
    SignalTrace trace;
    trace.watch(identify);
    trace.watch(dump);
    identify->owner = &rig.tab();
    dump->file_name = path;
    dump->rom_size = rom_size;
    // One read is enough to show the order of the two jobs.
    dump->second_read = kestrel::SecondRead::Never;
    gate.hold(identify);

    identify->start();
    QVERIFY(gate.wait_until_held());
    dump->start();
    // Room for the dump to reach the device, which it must not while the identify runs.
    QTest::qWait(300);
    gate.release();
    QVERIFY(identify->wait(QDeadlineTimer(30000)));
    QVERIFY(dump->wait(QDeadlineTimer(30000)));

    QStringList expected =
        log_events(device_header_lines() +
                   QStringList{"Can not auto detect cartridge information",
                               "Please set ROM SIZE by yourself to dump the ROM", "\r\n"});
    expected << progress_event(1, rom_size);
    for (int offset = 0; offset < rom_size; offset += 131072)
        expected << progress_event(offset, rom_size);
    expected << log_events(QStringList{"Save file success." + path} + uitest::image_hash_lines(rom))
             << log_event("Internal checksum: no header to check.")
             << log_event("Nothing vouches for this dump, and the second read is switched off.")
             << progress_event(1, 1) << error_event(1);
    QCOMPARE(trace.events(), expected);

    const QList<QThread*> openers = gate.openers();
    const int identify_files = openers.lastIndexOf(identify) + 1;
    QVERIFY(identify_files > 0);
    QCOMPARE(openers.indexOf(dump), identify_files);
    QCOMPARE(openers.count(identify) + openers.count(dump), openers.size());
    // The identify's paging reset; its look for another mapper, since an MD cartridge's bytes
    // differ from window to window (banks 0, 1 and 0 again at 0x8000, 0xA000 and 0x0000);
    // and its look for a header: bank 1, then bank 0 again.
    QCOMPARE(rig.dumper()->commands().size(), std::size_t{15});
}

QTEST_MAIN(JobLockTest)
#include "job_lock_test.moc"
