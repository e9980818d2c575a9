#include "jobs/sms_thread_dump.h"

#include "jobs/job_steps.h"

namespace {

// Images up to this size are read as the three fixed windows.
constexpr std::uint32_t kFixedWindowsSize = 0xC000;

}  // namespace

smsThreadDump::smsThreadDump(QObject* parent) : QThread(parent) {
    kestrel::register_diagnosis_signal();
}

void smsThreadDump::canceled() {
    cancel_flag = 1;
}

void smsThreadDump::run() {
    using namespace kestrel;
    // A paged read shows where the bank just read begins; the fixed windows show how far
    // the reading has got.
    run_dump(
        *this, Console::SMS,
        [](const PieceRead& piece) {
            return piece.size > kFixedWindowsSize ? piece.offset : piece.offset + piece.length;
        },
        mapper);
}
