#include "tests/jobs/job_rig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace kestrel::test {

namespace {

// Long enough for a 5 MiB dump on a loaded machine; only a hang reaches it.
constexpr int kRunTimeoutMs = 60000;

}  // namespace

QStringList device_header_lines() {
    return {QStringLiteral("--Device information--"), QStringLiteral("Driver label: KESTREL"),
            QStringLiteral("Device firmware: KDRV 2.10"), QStringLiteral("\r\n")};
}

JobRig::JobRig() {
    install();
}

JobRig::JobRig(sim::Console console, std::vector<std::uint8_t> rom, std::string label,
               std::array<std::uint8_t, 16> firmware)
    : dumper_(
          std::make_unique<sim::SimDumper>(console, std::move(rom), std::move(label), firmware)) {
    platform_.attach(kDumperDrive, dumper_.get());
    install();
}

void JobRig::install() {
    platform_.add_other_drive('C', false, "SYSTEM");
    tab_ = std::make_unique<TabGui>();
}

JobRig::~JobRig() {
    tab_.reset();  // waits for any job still running
}

QStringList SignalTrace::events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

void SignalTrace::add(const QString& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.append(event);
}

QString log_event(const QString& text) {
    return "log " + text;
}

QString progress_event(int ile, int max) {
    return QStringLiteral("progress %1/%2").arg(ile).arg(max);
}

QString error_event(int err) {
    return QStringLiteral("error %1").arg(err);
}

QStringList log_events(const QStringList& lines) {
    QStringList events;
    for (const QString& line : lines)
        events.append(log_event(line));
    return events;
}

bool run_to_end(QThread* job) {
    job->start();
    const bool ended = job->wait(QDeadlineTimer(kRunTimeoutMs));
    QCoreApplication::sendPostedEvents();
    return ended;
}

}  // namespace kestrel::test
