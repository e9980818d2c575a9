#include "cartridge/md_mirror_probe.h"

#include <array>
#include <vector>

#include "cartridge/bus_sample.h"
#include "cartridge/md_header.h"

namespace kestrel {
namespace {

constexpr std::uint32_t kSampleBytes = 256;
constexpr std::uint32_t kSmallestSize = 0x2000;
constexpr std::uint32_t kLargestSize = kMdAddressSpace / 2;
constexpr std::uint32_t kCodeStart = 0x200;  // past the vectors and header: program code
constexpr std::uint32_t kSamplesPerSpan = 8;

enum class Comparison { Same, Different, NoInformation, ReadFailed };

struct Pair {
    std::uint32_t lower;
    std::uint32_t upper;
};

bool is_power_of_two(std::uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

std::uint32_t power_of_two_below(std::uint32_t value) {
    std::uint32_t power = 1;
    while (power * 2 < value) {
        power *= 2;
    }
    return power;
}

bool overlaps(std::uint32_t address, const std::optional<AddressRange>& range) {
    return range && address <= range->last && address + kSampleBytes > range->first;
}

// Places spread over a span of `span` bytes: the code start, then every eighth of it.
std::vector<std::uint32_t> offsets_in(std::uint32_t span) {
    std::vector<std::uint32_t> offsets{kCodeStart};
    for (std::uint32_t j = 1; j < kSamplesPerSpan; ++j) {
        offsets.push_back(j * (span / kSamplesPerSpan));
    }
    return offsets;
}

// Whether the upper sample of each pair repeats the lower one, judged only by upper samples
// that look like ROM contents.
Comparison compare(BusReader& bus, const std::vector<Pair>& pairs,
                   const std::optional<AddressRange>& skip) {
    std::size_t same = 0;
    for (const Pair& pair : pairs) {
        if (overlaps(pair.lower, skip) || overlaps(pair.upper, skip)) {
            continue;
        }
        std::array<std::uint8_t, kSampleBytes> lower{};
        std::array<std::uint8_t, kSampleBytes> upper{};
        if (!bus.read(pair.upper, upper.data(), upper.size()) ||
            !bus.read(pair.lower, lower.data(), lower.size())) {
            return Comparison::ReadFailed;
        }
        if (classify_sample(upper.data(), upper.size()) != SampleKind::Data) {
            continue;
        }
        if (upper != lower) {
            return Comparison::Different;
        }
        ++same;
    }
    return same > 0 ? Comparison::Same : Comparison::NoInformation;
}

SizeCheck check_power_of_two(std::uint32_t header_size, std::optional<std::uint32_t> bus_size) {
    if (!bus_size) {
        return SizeCheck::Inconclusive;
    }
    return *bus_size == header_size ? SizeCheck::Confirms : SizeCheck::Contradicts;
}

SizeCheck check_two_chips(BusReader& bus, std::uint32_t header_size,
                          std::optional<std::uint32_t> bus_size,
                          const std::optional<AddressRange>& skip) {
    const std::uint32_t lower_chip = power_of_two_below(header_size);
    const std::uint32_t next = lower_chip * 2;
    std::vector<Pair> pairs;
    for (std::uint32_t offset : offsets_in(header_size - lower_chip)) {
        if (header_size + offset + kSampleBytes <= next) {
            pairs.push_back({lower_chip + offset, header_size + offset});
        }
    }
    const Comparison upper_chip_repeats = compare(bus, pairs, skip);
    if (upper_chip_repeats == Comparison::ReadFailed) {
        return SizeCheck::ReadFailed;
    }
    if (upper_chip_repeats == Comparison::Different || (bus_size && *bus_size != next)) {
        return SizeCheck::Contradicts;
    }
    return upper_chip_repeats == Comparison::Same ? SizeCheck::Confirms : SizeCheck::Inconclusive;
}

}  // namespace

MdMirrorReport probe_md_mirror(BusReader& bus, std::optional<std::uint32_t> header_size,
                               std::optional<AddressRange> save_memory) {
    MdMirrorReport report;
    for (std::uint32_t size = kSmallestSize; size <= kLargestSize && !report.bus_size; size *= 2) {
        std::vector<Pair> pairs;
        for (std::uint32_t offset : offsets_in(size)) {
            pairs.push_back({offset, size + offset});
        }
        switch (compare(bus, pairs, save_memory)) {
            case Comparison::ReadFailed:
                return MdMirrorReport{SizeCheck::ReadFailed, std::nullopt};
            case Comparison::Same:
                report.bus_size = size;
                break;
            case Comparison::Different:
            case Comparison::NoInformation:
                break;
        }
    }
    if (!header_size || *header_size == 0 || *header_size > kMdAddressSpace) {
        report.check = SizeCheck::Inconclusive;
    } else if (is_power_of_two(*header_size)) {
        report.check = check_power_of_two(*header_size, report.bus_size);
    } else {
        report.check = check_two_chips(bus, *header_size, report.bus_size, save_memory);
    }
    return report;
}

}  // namespace kestrel
