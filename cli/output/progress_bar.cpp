/*
 * Draws a transfer's progress as a single terminal line that is overwritten in place.
 * progress_line() turns byte counts and elapsed seconds into text without touching the terminal;
 * ProgressBar decides when to draw it and remembers the width drawn last, so that a shorter line
 * fully covers a longer one. After show() has drawn, the cursor is left at the end of the bar, so
 * finish() or clear() has to come before other output on the same stream.
 */
#include "cli/output/progress_bar.h"

#include <cstdio>

namespace kestrel::cli {
namespace {

constexpr int kBarCells = 20;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Rounds to the nearest second before splitting, so 59.6 becomes 60 and reads "1:00", never
// "0:60".
std::string minutes_and_seconds(double seconds) {
    const auto whole = static_cast<unsigned long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lu:%02lu", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string progress_line(std::uint64_t done, std::uint64_t total, double seconds) {
    if (done > total)
        done = total;
    // An empty transfer counts as complete, which also avoids dividing by zero.
    const double fraction = total == 0 ? 1.0 : static_cast<double>(done) / total;
    // Rounds down, so the last cell fills only at the very end: 99% of 20 cells is 19.8, drawn as
    // 19.
    const int filled = static_cast<int>(fraction * kBarCells);
    std::string line = "[" + std::string(filled, '#') + std::string(kBarCells - filled, '-') + "]";

    char figures[96];
    std::snprintf(figures, sizeof figures, " %3d%%  %.1f/%.1f MiB",
                  static_cast<int>(fraction * 100), done / kMiB, total / kMiB);
    line += figures;
    // Without bytes or elapsed time there is no rate, and the divisions below would have a zero
    // divisor.
    if (done == 0 || seconds <= 0)
        return line + "  -- MiB/s  --:-- left";
    const double rate = done / seconds;
    std::snprintf(figures, sizeof figures, "  %.1f MiB/s  ", rate / kMiB);
    // Time left assumes the average rate since the start: 2 of 4 MiB in 2 seconds gives 1 MiB/s
    // and "0:02".
    return line + figures + minutes_and_seconds((total - done) / rate) + " left";
}

ProgressBar::ProgressBar(std::ostream& out, Clock::time_point start)
    : out_(out), start_(start), last_drawn_(start) {}

void ProgressBar::show(std::uint64_t done, std::uint64_t total, Clock::time_point now) {
    // The first call and a completed run skip the wait, so the bar appears at once and its final
    // state is drawn even 5 ms after the last drawing.
    if (drawn_ && done < total && now - last_drawn_ < kRedrawInterval)
        return;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::string line = progress_line(done, total, seconds);
    // Blanks over the end of a longer line drawn before.
    const std::size_t width = line.size();
    if (width < last_width_)
        line += std::string(last_width_ - width, ' ');
    out_ << '\r' << line << std::flush;
    // Stores the width without the padding, so blanks are added only to cover real text: after 60
    // columns, a line of 57 gets 3.
    last_width_ = width;
    last_drawn_ = now;
    drawn_ = true;
}

void ProgressBar::finish() {
    if (drawn_)
        out_ << '\n' << std::flush;
    drawn_ = false;
}

void ProgressBar::clear() {
    if (drawn_)
        out_ << '\r' << std::string(last_width_, ' ') << '\r' << std::flush;
    // Resetting this lets the next show() draw at once, without waiting for the redraw interval.
    drawn_ = false;
    last_width_ = 0;
}

}  // namespace kestrel::cli
