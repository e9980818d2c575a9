#include "jobs/md_thread_dump.h"

#include "jobs/job_steps.h"

mdThreadDump::mdThreadDump(QObject* parent) : QThread(parent) {
    kestrel::register_diagnosis_signal();
}

void mdThreadDump::canceled() {
    cancel_flag = 1;
}

void mdThreadDump::run() {
    using namespace kestrel;
    // The bar shows where the piece just read begins.
    run_dump(*this, Console::MD, [](const PieceRead& piece) { return piece.offset; });
}
