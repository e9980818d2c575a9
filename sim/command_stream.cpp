/*
 * Regroups writes of any length into whole blocks, hands them to the dumper and then logs the
 * commands it accepted. Between calls pending_ holds fewer than 512 bytes. CommandLog's mutex lets
 * several streams share one log.
 */
#include "sim/command_stream.h"

#include <algorithm>

namespace kestrel::sim {
namespace {
constexpr std::size_t kBlock = 512;
}

void CommandLog::record_new(const SimDumper& dumper) {
    if (file_ == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<SimCommand> commands = dumper.commands();
    // commands() returns the whole history, so logged_ counts the entries already written.
    for (; logged_ < commands.size(); ++logged_) {
        const SimCommand& c = commands[logged_];
        std::fprintf(file_, "%04x %08x %04x\n", static_cast<unsigned>(c.code),
                     static_cast<unsigned>(c.address), static_cast<unsigned>(c.value));
    }
    std::fflush(file_);
}

bool CommandStream::write(const std::uint8_t* data, std::size_t length) {
    bool ok = true;
    if (!pending_.empty()) {
        // With 500 bytes pending and 100 new ones, fill is 12 and 88 go on below.
        std::size_t fill = std::min(length, kBlock - pending_.size());
        pending_.insert(pending_.end(), data, data + fill);
        data += fill;
        length -= fill;
        if (pending_.size() < kBlock) {
            return true;
        }
        ok = carry_out(pending_.data(), kBlock);
        pending_.clear();
    }
    std::size_t whole = length - length % kBlock;
    if (whole > 0) {
        // carry_out stands first so that an earlier refusal does not skip these blocks.
        ok = carry_out(data, whole) && ok;
    }
    pending_.assign(data + whole, data + length);
    return ok;
}

bool CommandStream::close() {
    if (pending_.empty()) {
        return true;
    }
    bool ok = carry_out(pending_.data(), pending_.size());
    pending_.clear();
    return ok;
}

bool CommandStream::carry_out(const std::uint8_t* data, std::size_t length) {
    bool ok = dumper_.write_commands(data, length);
    log_.record_new(dumper_);
    return ok;
}

}  // namespace kestrel::sim
