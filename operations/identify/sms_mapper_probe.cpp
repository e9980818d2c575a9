#include "operations/identify/sms_mapper_probe.h"

#include <algorithm>
#include <array>

#include "cartridge/bus_sample.h"
#include "device/command_blocks.h"
#include "device/device_link.h"

namespace kestrel {
namespace {

constexpr std::size_t kSampleBytes = 256;

// 256 bytes at two places of a 16 KiB window, past the first KiB that the Sega mapper keeps
// fixed; empty when a read failed.
std::array<std::uint8_t, 2 * kSampleBytes> window_sample(std::uint32_t window, bool& read) {
    std::array<std::uint8_t, 2 * kSampleBytes> sample{};
    read = read_rom8(window + 0x0400, sample.data(), kSampleBytes) != 0 &&
           read_rom8(window + 0x2400, sample.data() + kSampleBytes, kSampleBytes) != 0;
    return sample;
}

// After the reset, the Sega mapper shows bank 0 at 0x4000 as at 0x0000; so does a cartridge
// of at most 16 KiB, which repeats. A read that fails tells nothing: no probe then.
bool sega_windows() {
    bool first_read = false;
    bool second_read = false;
    const auto low = window_sample(0x0000, first_read);
    const auto high = window_sample(0x4000, second_read);
    return !first_read || !second_read || low == high ||
           classify_sample(high.data(), high.size()) == SampleKind::Flat;
}

// Whether writing 0 and 1 at `paging.select` pages the window at 0x8000 as the mapper does:
// a 16 KiB bank changes both halves of the window, an 8 KiB page the first alone (so an
// 8 KiB write at 0x8000 or 0xA000, as Janggun's, is taken for neither Codemasters nor
// Korean). Leaves 0 selected there.
bool register_pages(const SmsBankPaging& paging) {
    bool read0 = false;
    bool read1 = false;
    const bool wrote0 = write_cart_byte(paging.select, 0) > 0;
    const auto bank0 = window_sample(0x8000, read0);
    const bool wrote1 = write_cart_byte(paging.select, 1) > 0;
    const auto bank1 = window_sample(0x8000, read1);
    write_cart_byte(paging.select, 0);
    if (!wrote0 || !wrote1 || !read0 || !read1 ||
        classify_sample(bank0.data(), bank0.size()) == SampleKind::Flat ||
        classify_sample(bank1.data(), bank1.size()) == SampleKind::Flat)
        return false;
    const bool first_changed =
        !std::equal(bank0.begin(), bank0.begin() + kSampleBytes, bank1.begin());
    const bool second_changed =
        !std::equal(bank0.begin() + kSampleBytes, bank0.end(), bank1.begin() + kSampleBytes);
    return first_changed && second_changed == (paging.second_half == 0);
}

}  // namespace

bool select_sms_bank(const SmsBankPaging& paging, std::uint32_t bank) {
    if (paging.second_half == 0)
        return write_cart_byte(paging.select, static_cast<std::int32_t>(bank)) > 0;
    return write_cart_byte(paging.select, static_cast<std::int32_t>(2 * bank)) > 0 &&
           write_cart_byte(paging.second_half, static_cast<std::int32_t>(2 * bank + 1)) > 0;
}

bool DeviceBankWindow::select_bank(std::uint8_t bank) {
    return select_sms_bank(paging_, bank);
}

bool DeviceBankWindow::read(std::uint32_t address, std::uint8_t* out, std::size_t length) {
    return read_rom8(address, out, static_cast<std::uint32_t>(length)) != 0;
}

void reset_sms_paging() {
    // The last register is written twice on purpose.
    write_cart_byte(0xFFFD, 0);
    write_cart_byte(0xFFFE, 0);
    write_cart_byte(0xFFFF, 0);
    write_cart_byte(0xFFFF, 0);
}

SmsMapperFinding find_sms_mapper() {
    SmsMapperFinding found;
    if (sega_windows())
        return found;
    for (const SmsMapper mapper : {SmsMapper::Codemasters, SmsMapper::Korean, SmsMapper::Msx}) {
        if (register_pages(sms_bank_paging(mapper))) {
            found.mapper = mapper;
            break;
        }
    }
    if (found.mapper == SmsMapper::Codemasters) {
        // At power-on bank 1 shows at 0x4000..0x7FFF, and with it the header.
        std::uint8_t header[kCodemastersHeaderBytes] = {};
        if (read_rom8(kCodemastersHeaderAddress, header, sizeof header) != 0)
            found.codemasters = parse_codemasters_header(header);
    }
    return found;
}

}  // namespace kestrel
