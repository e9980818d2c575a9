#pragma once
// What kestrel-sim does with the bytes written to "CMD.CMD": cut them into 512-byte blocks,
// have the dumper carry the blocks out, and log each command carried out.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "sim/sim_dumper.h"

namespace kestrel::sim {

// Appends one line per command the dumper carried out to a log file, flushed at once, in
// the form "0613 0001fffe 0003" (code, address, value in hexadecimal).
class CommandLog {
  public:
    // Logs to `file` (not owned, may be null: nothing is logged).
    explicit CommandLog(std::FILE* file) : file_(file) {}

    // Writes the lines of the commands the dumper carried out since the last call.
    void record_new(const SimDumper& dumper);

  private:
    std::mutex mutex_;
    std::FILE* file_;
    std::size_t logged_ = 0;
};

// The bytes of one open "CMD.CMD". The kernel may split a long write at any byte, so
// whole blocks are carried out as soon as they are complete and a partial block waits for
// the rest of its bytes.
class CommandStream {
  public:
    CommandStream(SimDumper& dumper, CommandLog& log) : dumper_(dumper), log_(log) {}

    // Carries out every block that `data` completes. False when the dumper refused them.
    bool write(const std::uint8_t* data, std::size_t length);

    // Hands a partial block left at close to the dumper, which ignores it as a bad block.
    bool close();

  private:
    bool carry_out(const std::uint8_t* data, std::size_t length);

    SimDumper& dumper_;
    CommandLog& log_;
    std::vector<std::uint8_t> pending_;
};

}  // namespace kestrel::sim
