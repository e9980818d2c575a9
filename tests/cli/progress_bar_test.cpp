// The progress line's figures, and how often the bar is redrawn.

#include "cli/output/progress_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace kestrel::cli {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(ProgressLine, BytesRateAndTimeLeft) {
    const struct {
        std::uint64_t done;
        std::uint64_t total;
        double seconds;
        const char* line;
    } cases[] = {
        {0, 4 * kMiB, 0.0, "[--------------------]   0%  0.0/4.0 MiB  -- MiB/s  --:-- left"},
        {kMiB, 4 * kMiB, 0.5, "[#####---------------]  25%  1.0/4.0 MiB  2.0 MiB/s  0:02 left"},
        {2 * kMiB, 4 * kMiB, 1.0, "[##########----------]  50%  2.0/4.0 MiB  2.0 MiB/s  0:01 left"},
        {4 * kMiB, 4 * kMiB, 2.0, "[####################] 100%  4.0/4.0 MiB  2.0 MiB/s  0:00 left"},
        // A last piece that reaches past the end counts as the end.
        {5 * kMiB, 4 * kMiB, 2.0, "[####################] 100%  4.0/4.0 MiB  2.0 MiB/s  0:00 left"},
        {kMiB, 16 * kMiB, 10.0, "[#-------------------]   6%  1.0/16.0 MiB  0.1 MiB/s  2:30 left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(progress_line(c.done, c.total, c.seconds), c.line);
    }
}

// Counts the drawings in what the bar wrote.
long drawings(const std::ostringstream& out) {
    const std::string text = out.str();
    return std::count(text.begin(), text.end(), '\r');
}

TEST(ProgressBar, RedrawsAtMostTenTimesASecondButAlwaysAtTheEnd) {
    std::ostringstream out;
    const auto start = ProgressBar::Clock::time_point{};
    ProgressBar bar(out, start);
    bar.show(1, 100, start + 1ms);
    EXPECT_EQ(drawings(out), 1);
    bar.show(2, 100, start + 50ms);
    bar.show(3, 100, start + 100ms);
    EXPECT_EQ(drawings(out), 1);
    bar.show(4, 100, start + 101ms);
    EXPECT_EQ(drawings(out), 2);
    bar.show(100, 100, start + 102ms);
    EXPECT_EQ(drawings(out), 3);
    EXPECT_EQ(out.str().find('\n'), std::string::npos);
    bar.finish();
    EXPECT_EQ(out.str().back(), '\n');
}

TEST(ProgressBar, ALongerLineDrawnBeforeIsBlankedOut) {
    std::ostringstream out;
    const auto start = ProgressBar::Clock::time_point{};
    ProgressBar bar(out, start);
    bar.show(kMiB, 16 * kMiB, start + 1ms);  // "...1000.0 MiB/s..."
    bar.show(16 * kMiB, 16 * kMiB, start + 11s);
    const std::string text = out.str();
    const std::size_t second = text.rfind('\r');
    EXPECT_EQ(text.size() - second, second);  // both drawings as wide
}

// A result line written where the bar was: the bar blanked first, drawn again at once.
TEST(ProgressBar, ClearBlanksTheLineAndTheNextShowDrawsAgain) {
    std::ostringstream out;
    const auto start = ProgressBar::Clock::time_point{};
    ProgressBar bar(out, start);
    bar.clear();
    EXPECT_EQ(out.str(), "");
    bar.show(1, 100, start + 1ms);
    const std::size_t width = out.str().size() - 1;
    bar.clear();
    EXPECT_EQ(out.str().substr(width + 1), "\r" + std::string(width, ' ') + "\r");
    bar.show(2, 100, start + 2ms);  // within a tenth of a second, yet drawn
    EXPECT_EQ(drawings(out), 4);
    bar.clear();
    bar.finish();
    EXPECT_EQ(out.str().back(), '\r');  // no line ended: nothing was left drawn
}

TEST(ProgressBar, FinishWritesNothingWhenNothingWasDrawn) {
    std::ostringstream out;
    ProgressBar bar(out, ProgressBar::Clock::now());
    bar.finish();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace kestrel::cli
