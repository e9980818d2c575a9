#pragma once
// A dump's or a verify's progress on a terminal: one line redrawn in place with bytes, rate and
// time left, at most ten times a second.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace kestrel::cli {

// "[##########----------]  50%  2.0/4.0 MiB  1.5 MiB/s  0:02 left", for `done` of `total`
// bytes read in `seconds`. Rate and time left show "--" until something was read.
std::string progress_line(std::uint64_t done, std::uint64_t total, double seconds);

class ProgressBar {
  public:
    using Clock = std::chrono::steady_clock;

    // A bar drawn on `out` for a run that began at `start`.
    ProgressBar(std::ostream& out, Clock::time_point start);

    // Redraws the bar when a tenth of a second has passed since the last drawing, or the
    // run is complete.
    void show(std::uint64_t done, std::uint64_t total, Clock::time_point now);
    // Ends the bar's line, when one was drawn, so that the next message starts clean.
    void finish();
    // Blanks the bar's line, when one was drawn, so that a result can be written there; the
    // next show() draws the bar again.
    void clear();

  private:
    std::ostream& out_;
    Clock::time_point start_;
    Clock::time_point last_drawn_;
    bool drawn_ = false;
    std::size_t last_width_ = 0;
};

}  // namespace kestrel::cli
