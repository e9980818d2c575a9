#include "operations/identify/header_identify.h"

#include <vector>

#include "cartridge/md_size_fixes.h"
#include "cartridge/sms_paging_probe.h"
#include "device/command_blocks.h"
#include "device/device_link.h"
#include "operations/identify/sms_mapper_probe.h"

namespace kestrel {
namespace {

// The MD bus through the plain ROM view.
class DeviceBus : public BusReader {
  public:
    bool read(std::uint32_t address, std::uint8_t* out, std::size_t length) override {
        return read_rom(address, out, static_cast<std::uint32_t>(length)) >=
               static_cast<int>(length);
    }
};

// SMS: the header lies at most at 0x7FF0.
constexpr std::uint32_t kSmsHeaderArea = 0x8000;

RomSizeSource sms_size_source(SmsSizeSource source) {
    switch (source) {
        case SmsSizeSource::Paging:
            return RomSizeSource::PagingProbe;
        case SmsSizeSource::FixedWindows:
            return RomSizeSource::FixedWindows;
        default:
            return RomSizeSource::Header;
    }
}

}  // namespace

std::optional<MdHeaderFound> identify_md_header(const std::uint8_t* start, std::uint32_t length) {
    std::optional<MdHeader> header = parse_md_header(start, length);
    if (!header)
        return std::nullopt;
    MdHeaderFound found{*header, {}};
    found.size.size = md_header_rom_size(*header);
    found.size.source =
        found.size.size != header->rom_size ? RomSizeSource::SizeTable : RomSizeSource::Header;
    found.size.bus_check = probe_md_size(*header, found.size.size).check;
    return found;
}

MdMirrorReport probe_md_size(const MdHeader& header, std::optional<std::uint32_t> size) {
    std::optional<AddressRange> save_window;
    if (header.save_memory)
        save_window = AddressRange{header.save_memory->start, header.save_memory->end};
    DeviceBus bus;
    return probe_md_mirror(bus, size, save_window);
}

std::optional<SmsHeaderFound> identify_sms_header(SmsMapper mapper, bool size_known) {
    const bool sega = mapper == SmsMapper::Sega;
    const SmsBankPaging paging = sms_bank_paging(mapper);
    // Bank 1 at 0x4000, so that the fixed windows show the ROM's first 32 KiB in order; the
    // Codemasters and Korean mappers show it there since power-on, the MSX one its pages 2 and
    // 3 once asked (and page 0 again after).
    const bool msx = mapper == SmsMapper::Msx;
    if (sega)
        write_cart_byte(0xFFFF, 1);
    if (msx) {
        write_cart_byte(0x0002, 2);
        write_cart_byte(0x0003, 3);
    }
    std::vector<std::uint8_t> start(kSmsHeaderArea);
    const bool read = read_rom8(0, start.data(), kSmsHeaderArea) != 0;
    if (msx) {
        write_cart_byte(0x0002, 0);
        write_cart_byte(0x0003, 0);
    }
    std::optional<SmsHeader> header;
    if (read)
        header = parse_sms_header(start.data(), start.size());
    if (!header || size_known) {
        if (sega)
            write_cart_byte(0xFFFF, 0);
        return header ? std::optional<SmsHeaderFound>(SmsHeaderFound{*header, {}}) : std::nullopt;
    }
    SmsHeaderFound found{*header, {}};
    DeviceBankWindow window(mapper);
    const SmsPagingReport report = probe_sms_paging(window, header->rom_size);
    found.size.size = report.size;
    found.size.source = sms_size_source(report.source);
    found.size.bus_check = report.check;
    // Bank 0 in the window again: reset, or the power-on bank of the other mappers.
    write_cart_byte(paging.select, 0);
    if (paging.second_half != 0)
        write_cart_byte(paging.second_half, 0);
    return found;
}

}  // namespace kestrel
