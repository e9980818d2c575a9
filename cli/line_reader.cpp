#include "cli/line_reader.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kestrel::cli {

struct LineReader::Shared {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::string> lines;
    bool ended = false;
};

LineReader::LineReader(std::istream& input) : shared_(std::make_shared<Shared>()) {
    std::thread([shared = shared_, &input] {
        std::string line;
        while (std::getline(input, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::lock_guard<std::mutex> guard(shared->lock);
            shared->lines.push_back(line);
            shared->arrived.notify_all();
        }
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->ended = true;
        shared->arrived.notify_all();
    }).detach();
}

LineReader::~LineReader() = default;

LineReader::Got LineReader::next(std::chrono::milliseconds wait, std::string& line) {
    std::unique_lock<std::mutex> guard(shared_->lock);
    shared_->arrived.wait_for(guard, wait,
                              [this] { return !shared_->lines.empty() || shared_->ended; });
    if (!shared_->lines.empty()) {
        line = std::move(shared_->lines.front());
        shared_->lines.pop_front();
        return Got::Line;
    }
    return shared_->ended ? Got::End : Got::Nothing;
}

}  // namespace kestrel::cli
