// The simulated dumper.
//
// "K-DRIVER.DMP" (64 KiB, so that every read the client makes at 0 or at 0x8000,
// including its 2048-byte bounce reads, lies inside the file):
//   0x0000..0x000F  reply of the last reading command, zero before the first one:
//                   0xE2F0 replies with the low 16 bits of its argument, little-endian,
//                   followed by zeros; 0x04F0 replies with the 16-byte firmware id.
//                   Other commands leave the reply as it is.
//   0x8000..0x800F  the firmware id.
//   everything else zero.
//
// "DUMP.ROM":
//   MD: 16 MiB, the cartridge's whole address space; the byte at offset k is ROM byte
//       k modulo the ROM size, since address lines above the ROM's own are not decoded
//       and the ROM repeats across the space. An empty ROM reads as 0xFF (open bus).
//   SMS: 128 KiB; the cartridge byte at address A (0x0000..0xFFFF) is at offset
//       2A + 1 and every even offset holds 0xFF. Addresses 0xC000..0xFFFF are the
//       console's RAM, not the cartridge's, and read as 0xFF.
//
// "CMD.CMD" reads as an empty file; each write of it is one message of command blocks.
//
// SMS paging. A cartridge of at most 48 KiB has no paging registers: address A shows
// ROM byte A modulo the ROM size, so smaller ROMs repeat. A larger cartridge has three
// 16 KiB windows at 0x0000, 0x4000 and 0x8000 showing banks 0, 1 and 2 at start, except
// that the first 1 KiB always shows bank 0's first 1 KiB. write_cart_byte to
//   0xFFFD selects the bank at 0x0000,
//   0xFFFE selects the bank at 0x4000,
//   0xFFFF selects the bank at 0x4000 and the bank at 0x8000 (the device presents the
//          slot that 0xFFFF pages at 0x4000 of its view as well).
// The low byte of the value is the bank number, taken modulo the ROM's bank count. A
// write whose address field is odd addresses no byte of the 8-bit view and does nothing.
// On MD, write_cart_byte is recorded and does nothing; so are the commands 0xFFF0,
// 0xE0F0, 0xE4F0, 0x07F0 and 0x0AF0 on both consoles.

#include "sim/sim_dumper.h"

#include <algorithm>
#include <cstring>

#include "sim/block_crc.h"

namespace kestrel::sim {

namespace {

constexpr std::size_t kBlockBytes = 512;
constexpr std::uint8_t kLeadByte = 0x5A;

constexpr std::uint16_t kWriteCartByte = 0x0613;
constexpr std::uint16_t kQueryWord = 0xE2F0;
constexpr std::uint16_t kQueryId = 0x04F0;

constexpr std::uint64_t kStatusFileSize = 0x10000;
constexpr std::uint64_t kFirmwareIdOffset = 0x8000;
constexpr std::uint64_t kMdAddressSpace = 16u << 20;
constexpr std::uint32_t kSmsAddressSpace = 0x10000;
constexpr std::uint32_t kSmsCartridgeEnd = 0xC000;  // RAM from here on
constexpr std::size_t kSmsBankSize = 0x4000;
constexpr std::size_t kSmsMaxBanks = 256;
constexpr std::size_t kSmsUnpagedMax = 3 * kSmsBankSize;
constexpr std::uint32_t kSmsFixedStart = 0x400;  // always bank 0's first 1 KiB
constexpr std::uint8_t kOpenBus = 0xFF;

std::uint32_t little_endian(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

bool block_is_good(const std::uint8_t* block) {
    const std::uint16_t stored = static_cast<std::uint16_t>(block[510] << 8 | block[511]);
    return block[0] == kLeadByte && block_crc16(block, 510) == stored;
}

SimCommand decode_block(const std::uint8_t* block) {
    return SimCommand{static_cast<std::uint16_t>(little_endian(block + 1, 2)),
                      little_endian(block + 3, 4),
                      static_cast<std::uint16_t>(little_endian(block + 9, 2))};
}

}  // namespace

SimDumper::SimDumper(Console console, std::vector<std::uint8_t> rom, std::string label,
                     std::array<std::uint8_t, 16> firmware_id)
    : console_(console),
      rom_(std::move(rom)),
      label_(std::move(label)),
      firmware_id_(firmware_id) {}

std::size_t SimDumper::max_rom_size(Console console) {
    return console == Console::MD ? kMdAddressSpace : kSmsMaxBanks * kSmsBankSize;
}

bool SimDumper::is_device_file(std::string_view name) {
    return name == kCommandFile || name == kStatusFile || name == kRomFile;
}

std::uint64_t SimDumper::file_size(std::string_view name) const {
    if (name == kStatusFile) {
        return kStatusFileSize;
    }
    if (name == kRomFile) {
        return console_ == Console::MD ? kMdAddressSpace : 2 * kSmsAddressSpace;
    }
    return 0;
}

long SimDumper::read_file(std::string_view name, std::uint64_t offset, void* buffer,
                          std::size_t length) {
    if (!is_device_file(name)) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (name == kRomFile) {
        if (faults_.fail_reads_after &&
            rom_reads_ - rom_reads_at_faults_ >= *faults_.fail_reads_after) {
            return -1;
        }
        ++rom_reads_;
    }
    if (name == kStatusFile && faults_.no_status) {
        return -1;
    }
    const std::uint64_t size = file_size(name);
    if (offset >= size) {
        return 0;
    }
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, size - offset));
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (name == kRomFile) {
        copy_rom_view(offset, out, count);
        disturb_rom_read(offset, out, count);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = status_byte(offset + i);
        }
    }
    return static_cast<long>(count);
}

bool SimDumper::write_commands(const std::uint8_t* data, std::size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (faults_.fail_commands) {
        return false;
    }
    for (std::size_t start = 0; start + kBlockBytes <= length; start += kBlockBytes) {
        const std::uint8_t* block = data + start;
        if (!block_is_good(block)) {
            ++bad_blocks_;
            continue;
        }
        const SimCommand command = decode_block(block);
        commands_.push_back(command);
        carry_out(command);
    }
    if (length % kBlockBytes != 0) {
        ++bad_blocks_;  // a torn block at the end of the write
    }
    return true;
}

void SimDumper::set_faults(const SimFaults& faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
    rom_reads_at_faults_ = rom_reads_;
}

std::vector<SimCommand> SimDumper::commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

std::size_t SimDumper::bad_blocks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bad_blocks_;
}

std::size_t SimDumper::rom_reads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rom_reads_;
}

bool SimDumper::paged() const {
    return console_ == Console::SMS && rom_.size() > kSmsUnpagedMax;
}

std::size_t SimDumper::bank_count() const {
    return (rom_.size() + kSmsBankSize - 1) / kSmsBankSize;
}

std::uint8_t SimDumper::cartridge_byte(std::uint32_t address) const {
    if (rom_.empty()) {
        return kOpenBus;
    }
    if (console_ == Console::MD) {
        return rom_[address % rom_.size()];
    }
    if (address >= kSmsCartridgeEnd) {
        return kOpenBus;
    }
    if (!paged()) {
        return rom_[address % rom_.size()];
    }
    if (address < kSmsFixedStart) {
        return rom_[address];
    }
    const std::size_t bank = banks_[address / kSmsBankSize];
    return rom_[(bank * kSmsBankSize + address % kSmsBankSize) % rom_.size()];
}

std::uint8_t SimDumper::status_byte(std::uint64_t offset) const {
    if (offset < reply_.size()) {
        return reply_[offset];
    }
    if (offset >= kFirmwareIdOffset && offset < kFirmwareIdOffset + firmware_id_.size()) {
        return firmware_id_[offset - kFirmwareIdOffset];
    }
    return 0;
}

void SimDumper::copy_rom_view(std::uint64_t offset, std::uint8_t* out, std::size_t count) const {
    if (console_ == Console::SMS) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t at = offset + i;
            out[i] = (at & 1) ? cartridge_byte(static_cast<std::uint32_t>(at >> 1)) : kOpenBus;
        }
        return;
    }
    if (rom_.empty()) {
        std::memset(out, kOpenBus, count);
        return;
    }
    // The MD view repeats the ROM: copy it run by run rather than byte by byte.
    while (count > 0) {
        const std::size_t from = static_cast<std::size_t>(offset % rom_.size());
        const std::size_t run = std::min(count, rom_.size() - from);
        std::memcpy(out, rom_.data() + from, run);
        out += run;
        offset += run;
        count -= run;
    }
}

void SimDumper::disturb_rom_read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const {
    if (!faults_.unstable_reads || *faults_.unstable_reads == 0) {
        return;
    }
    const std::uint64_t every = *faults_.unstable_reads;
    const std::uint64_t read = rom_reads_ - rom_reads_at_faults_;  // this read's number
    const auto flip = static_cast<std::uint8_t>(1u << (read % 8));
    // The first offset k >= offset with (k + read) % every == 0.
    std::uint64_t k = offset + (every - (offset + read) % every) % every;
    for (; k < offset + count; k += every) {
        out[k - offset] ^= flip;
    }
}

void SimDumper::carry_out(const SimCommand& command) {
    switch (command.code) {
        case kWriteCartByte:
            write_paging_register(command.address, command.value);
            break;
        case kQueryWord:
            reply_.fill(0);
            reply_[0] = static_cast<std::uint8_t>(command.address);
            reply_[1] = static_cast<std::uint8_t>(command.address >> 8);
            break;
        case kQueryId:
            reply_ = firmware_id_;
            break;
        default:
            break;
    }
}

void SimDumper::write_paging_register(std::uint32_t address, std::uint16_t value) {
    if (!paged() || (address & 1) != 0) {
        return;
    }
    const auto bank = static_cast<std::uint8_t>((value & 0xFF) % bank_count());
    switch (address / 2) {
        case 0xFFFD:
            banks_[0] = bank;
            break;
        case 0xFFFE:
            banks_[1] = bank;
            break;
        case 0xFFFF:
            banks_[1] = bank;
            banks_[2] = bank;
            break;
        default:
            break;
    }
}

}  // namespace kestrel::sim
