#pragma once
// Ctrl-C (SIGINT) and SIGTERM during a dump: they only ask the dump to stop after its
// current piece, so that it ends cleanly, without a file, instead of dying half-way.

namespace kestrel::cli {

// Catches both signals for its lifetime and restores their earlier handling after.
class CancelSignals {
  public:
    CancelSignals();
    ~CancelSignals();
    CancelSignals(const CancelSignals&) = delete;
    CancelSignals& operator=(const CancelSignals&) = delete;

    // The signal caught, or 0 while none came.
    int caught() const;
};

}  // namespace kestrel::cli
