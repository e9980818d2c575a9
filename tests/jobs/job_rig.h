#pragma once
// The common ground of the job tests: a simulated dumper installed as the device link's
// platform, a real dump tab whose four jobs run against it, and a trace of the signals
// the jobs emit.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim_dumper.h"
#include "sim/sim_platform.h"
#include "tests/sim/installed_sim_platform.h"
#include "ui/tab_gui.h"

namespace kestrel::test {

// The drive letter the simulated dumper sits on.
constexpr char kDumperDrive = 'E';
// The label and firmware id of the simulated dumper, and how the jobs print them.
constexpr const char* kDumperLabel = "KESTREL";
constexpr std::array<std::uint8_t, 16> kDumperFirmware = {'K', 'D', 'R', 'V', ' ',
                                                          '2', '.', '1', '0'};
// The four lines an identify run prints once it has found the dumper above.
QStringList device_header_lines();

// A machine with a fixed drive C and, unless there is no cartridge, the dumper on drive E.
// The platform is installed and the link state cleared for the rig's lifetime.
class JobRig {
  public:
    // No dumper attached: every job fails to find the device.
    JobRig();
    // The dumper holds `rom` for `console`, with the given label and firmware id.
    JobRig(sim::Console console, std::vector<std::uint8_t> rom, std::string label = kDumperLabel,
           std::array<std::uint8_t, 16> firmware = kDumperFirmware);
    ~JobRig();

    JobRig(const JobRig&) = delete;
    JobRig& operator=(const JobRig&) = delete;

    // The dump tab; its settings panel is what identify jobs preset.
    TabGui& tab() { return *tab_; }
    // Destroys the dump tab, as closing the window does.
    void close_tab() { tab_.reset(); }
    // The simulated device; null for a rig without one.
    sim::SimDumper* dumper() { return dumper_.get(); }
    // The platform, for tests that wrap it.
    sim::SimPlatform& platform() { return platform_; }

  private:
    void install();

    sim::testing::InstalledSimPlatform platform_;
    std::unique_ptr<sim::SimDumper> dumper_;
    std::unique_ptr<TabGui> tab_;
};

// Event texts as the trace below records them.
QString log_event(const QString& text);
QString progress_event(int ile, int max);
QString error_event(int err);
// The log events of lines, in order.
QStringList log_events(const QStringList& lines);

// Every signal of the jobs it watches, in the order they were emitted, recorded on the
// emitting thread: "log <text>", "progress <ile>/<max>", "error <err>".
class SignalTrace : public QObject {
  public:
    template <class Job>
    void watch(Job* job) {
        connect(
            job, &Job::log, this, [this](QString text) { add(log_event(text)); },
            Qt::DirectConnection);
        connect(
            job, &Job::set_progress, this,
            [this](int ile, int max) { add(progress_event(ile, max)); }, Qt::DirectConnection);
        connect(
            job, &Job::error, this, [this](int err) { add(error_event(err)); },
            Qt::DirectConnection);
    }

    // All events so far.
    QStringList events() const;

  private:
    void add(const QString& event);

    // A standard mutex rather than QMutex: ThreadSanitizer sees it, and Qt is not built for it.
    mutable std::mutex mutex_;
    QStringList events_;
};

// Starts the job and waits for its run to end, then delivers the calls it queued to the
// GUI thread (the tab's slots and the panel's ROM SIZE preset). False on a time-out.
bool run_to_end(QThread* job);

}  // namespace kestrel::test
