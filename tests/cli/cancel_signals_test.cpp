// Ctrl-C and SIGTERM are only noted while a dump runs, and handled as before afterwards.

#include "cli/cancel_signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace kestrel::cli {
namespace {

// volatile sig_atomic_t is the type that C++ lets a signal handler write and the interrupted code
// read.
volatile std::sig_atomic_t earlier_handler_saw = 0;
extern "C" void earlier_handler(int signal_number) {
    earlier_handler_saw = signal_number;
}

TEST(CancelSignals, NotesEitherSignalAndRestoresTheEarlierHandler) {
    for (int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        earlier_handler_saw = 0;
        // A handler of the test's own tells "put back as before" apart from "set to the default".
        std::signal(signal_number, earlier_handler);
        {
            CancelSignals signals;
            EXPECT_EQ(signals.caught(), 0);
            std::raise(signal_number);
            EXPECT_EQ(signals.caught(), signal_number);
            EXPECT_EQ(earlier_handler_saw, 0);
        }
        // Raised after the object is gone. Had the default action been put back instead, this
        // would end the test program.
        std::raise(signal_number);
        EXPECT_EQ(earlier_handler_saw, signal_number);
        std::signal(signal_number, SIG_DFL);
    }
}

TEST(CancelSignals, EachRunStartsWithNoSignalCaught) {
    {
        CancelSignals first;
        // The raise returns only because the object has taken over SIGINT, whose default action
        // ends the process.
        std::raise(SIGINT);
        ASSERT_EQ(first.caught(), SIGINT);
    }
    CancelSignals second;
    EXPECT_EQ(second.caught(), 0);
}

}  // namespace
}  // namespace kestrel::cli
