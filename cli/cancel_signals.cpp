#include "cli/cancel_signals.h"

#include <csignal>

namespace kestrel::cli {
namespace {

// Written by the handler alone; nothing else is safe to do in one.
volatile std::sig_atomic_t caught_signal = 0;

extern "C" void note_signal(int signal_number) {
    caught_signal = signal_number;
}

using Handler = void (*)(int);
Handler earlier_interrupt = SIG_DFL;
Handler earlier_terminate = SIG_DFL;

// Installs note_signal for `signal_number`; the handling it replaced.
Handler catch_signal(int signal_number) {
    const Handler earlier = std::signal(signal_number, note_signal);
    return earlier == SIG_ERR ? SIG_DFL : earlier;
}

}  // namespace

CancelSignals::CancelSignals() {
    caught_signal = 0;
    earlier_interrupt = catch_signal(SIGINT);
    earlier_terminate = catch_signal(SIGTERM);
}

CancelSignals::~CancelSignals() {
    std::signal(SIGINT, earlier_interrupt);
    std::signal(SIGTERM, earlier_terminate);
}

int CancelSignals::caught() const {
    return caught_signal;
}

}  // namespace kestrel::cli
