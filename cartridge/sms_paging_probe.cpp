#include "cartridge/sms_paging_probe.h"

#include <array>

#include "cartridge/bus_sample.h"

namespace kestrel {
namespace {

constexpr std::size_t kSampleBytes = 256;
constexpr std::uint32_t kLastPowerOfTwoBank = 128;
constexpr std::uint32_t kUnpagedMax = 3 * kSmsBankBytes;

// 256 bytes at the start and at the middle of what a window shows.
struct Sample {
    std::array<std::uint8_t, 2 * kSampleBytes> bytes{};

    bool flat() const { return classify_sample(bytes.data(), bytes.size()) == SampleKind::Flat; }
    bool operator==(const Sample& other) const { return bytes == other.bytes; }
};

bool read_sample(SmsBankWindow& window, std::uint32_t base, Sample& sample) {
    return window.read(base, sample.bytes.data(), kSampleBytes) &&
           window.read(base + kSmsBankBytes / 2, sample.bytes.data() + kSampleBytes, kSampleBytes);
}

bool read_bank(SmsBankWindow& window, std::uint32_t bank, Sample& sample) {
    return window.select_bank(static_cast<std::uint8_t>(bank)) &&
           read_sample(window, window.bank_window(), sample);
}

// Sets `size` to 8, 16, 32 or 48 KiB by where address 0's bytes show again below 0xC000,
// or to none when the bus above 32 KiB shows nothing to compare. False when a read fails.
bool fixed_window_size(SmsBankWindow& window, std::optional<std::uint32_t>& size) {
    Sample start;
    Sample at_8k;
    Sample at_16k;
    Sample at_32k;
    if (!read_sample(window, 0x0000, start) || !read_sample(window, 0x2000, at_8k) ||
        !read_sample(window, 0x4000, at_16k) || !read_sample(window, 0x8000, at_32k)) {
        return false;
    }
    if (at_32k.flat()) {
        size.reset();
    } else if (!(at_32k == start)) {
        size = kUnpagedMax;
    } else if (!(at_16k == start)) {
        size = 0x8000;
    } else {
        size = at_8k == start ? 0x2000 : 0x4000;
    }
    return true;
}

SmsPagingReport read_failed() {
    return SmsPagingReport{SizeCheck::ReadFailed, {}, {}, false};
}

SmsPagingReport with_check(SmsPagingReport report, std::optional<std::uint32_t> header_size) {
    if (report.source == SmsSizeSource::Paging || report.source == SmsSizeSource::FixedWindows) {
        report.check = !header_size                   ? SizeCheck::Inconclusive
                       : *header_size == *report.size ? SizeCheck::Confirms
                                                      : SizeCheck::Contradicts;
    }
    return report;
}

SmsPagingReport from_header(SmsPagingReport report, std::optional<std::uint32_t> header_size,
                            std::uint32_t largest) {
    if (header_size && *header_size <= largest) {
        report.size = header_size;
        report.source = SmsSizeSource::Header;
    }
    return report;
}

}  // namespace

SmsPagingReport probe_sms_paging(SmsBankWindow& window, std::optional<std::uint32_t> header_size) {
    SmsPagingReport report;
    Sample bank0;
    Sample bank1;
    if (!read_bank(window, 0, bank0) || !read_bank(window, 1, bank1)) {
        return read_failed();
    }
    if (bank0.flat()) {
        // Nothing answers: no cartridge, or a window the device does not show.
        return from_header(report, header_size, UINT32_MAX);
    }
    if (bank1 == bank0) {
        report.mapperless = true;
        std::optional<std::uint32_t> fixed;
        if (!fixed_window_size(window, fixed)) {
            return read_failed();
        }
        if (!fixed) {
            return from_header(report, header_size, kUnpagedMax);
        }
        report.size = fixed;
        report.source = SmsSizeSource::FixedWindows;
        return with_check(report, header_size);
    }
    for (std::uint32_t bank = 2; bank <= kLastPowerOfTwoBank; bank *= 2) {
        Sample shown;
        if (!read_bank(window, bank, shown)) {
            return read_failed();
        }
        if (shown == bank0) {
            report.size = bank * kSmsBankBytes;
            report.source = SmsSizeSource::Paging;
            return with_check(report, header_size);
        }
    }
    return from_header(report, header_size, UINT32_MAX);
}

}  // namespace kestrel
