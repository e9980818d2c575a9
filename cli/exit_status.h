#pragma once
// kestrel-cli's exit statuses, for scripts to tell the outcomes apart.

namespace kestrel::cli {

enum ExitStatus : int {
    kDone = 0,
    kFailed = 1,       // the operation ran and failed: read, save, an unknown size...
    kBadUsage = 2,     // the command line was wrong; nothing was done
    kNoDumper = 3,     // no dumper drive answered
    kDumperInUse = 4,  // another program held the dumper for the whole wait; nothing was done
};

// The status of a run that a signal stopped cleanly, as shells report a signal's end.
constexpr int signal_exit_status(int signal_number) {
    return 128 + signal_number;
}

}  // namespace kestrel::cli
