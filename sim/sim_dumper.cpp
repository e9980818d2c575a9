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
// The commands 0xFFF0, 0xE0F0, 0xE4F0, 0x07F0 and 0x0AF0 are recorded and do nothing on
// both consoles.
//
// Save memory (set_save_memory; none unless given), battery-backed and kept by the model:
//   MD: answers on the bus from md_start, on the odd or the even byte of each word (one
//       save byte per word, the other byte of those words reads 0xFF) or on both (one save
//       byte per address), in place of the ROM's mirror there. Only a ROM of at most
//       2 MiB leaves those addresses free; a larger one would need the cartridge's mapping
//       register, which the device cannot set, so there the save memory does not show.
//       write_cart_byte's address field is the bus address itself for MD: a write to a
//       save byte's address stores the value's low byte, any other MD write does nothing.
//   SMS: RAM of 8, 16 or 32 KiB behind the mapper's control register 0xFFFC: with bit 3
//       set, the window 0x8000..0xBFFF shows the RAM instead of ROM, its first 16 KiB or,
//       with bit 2 set too, its second; a smaller RAM repeats within the window (8 KiB)
//       and across both (8 and 16 KiB). Byte writes into the window then store into the
//       RAM. A cartridge without RAM ignores 0xFFFC.
// The fault corrupt_save_writes stores the next N save-memory byte writes inverted.
//
// Dirty contacts (dirty_data_line, dirty_address_line) strike each bus unit of a read of
// "DUMP.ROM" with their probability, decided by a hash of the read's number (counted from
// set_faults), the unit's address and the line: the same read of the same unit always
// gives the same bytes, so tests are repeatable, and another read gives others. An MD
// unit is the word at an even address (the even byte on D8-D15, the odd byte on D0-D7),
// an SMS unit the byte at cartridge address A.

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
constexpr std::size_t kMdSaveRomLimit = 2u << 20;  // larger ROMs hide the save memory
constexpr std::uint32_t kSmsRamControl = 0xFFFC;
// The MSX-style mapper's pages.
constexpr std::size_t kMsxPageSize = 0x2000;
// Where a Codemasters cartridge maps its RAM when the write at 0x4000 sets bit 7.
constexpr std::uint32_t kCodemastersRamWindow = 0xA000;
constexpr std::uint32_t kSmsRamWindow = 0x8000;
constexpr std::uint8_t kSmsRamEnable = 0x08;
constexpr std::uint8_t kSmsRamSecondBank = 0x04;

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

// A number in [0, 1) from the read, the unit and what it decides (SplitMix64's finaliser).
double chance(std::uint64_t read, std::uint64_t unit, std::uint64_t what) {
    std::uint64_t x = read * 0x9E3779B97F4A7C15ull ^ (unit + 1) * 0xBF58476D1CE4E5B9ull ^
                      (what + 1) * 0x94D049BB133111EBull;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return double(x >> 11) / double(std::uint64_t(1) << 53);
}

constexpr std::uint64_t kDecideAddress = 1;
constexpr std::uint64_t kDecideData = 2;
constexpr std::uint64_t kDecideMapperWrite = 3;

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
        apply_dirty_lines(offset, out, count);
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

void SimDumper::set_mapper(SimMapper mapper) {
    std::lock_guard<std::mutex> lock(mutex_);
    mapper_ = mapper;
    codemasters_ram_ = false;
    msx_pages_ = {};
    banks_ = mapper == SimMapper::Sega ? std::array<std::uint8_t, 3>{0, 1, 2}
                                       : std::array<std::uint8_t, 3>{0, 1, 0};
}

void SimDumper::set_faults(const SimFaults& faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
    rom_reads_at_faults_ = rom_reads_;
    save_writes_corrupted_ = 0;
}

void SimDumper::set_save_memory(const SimSaveMemory& place, std::vector<std::uint8_t> contents) {
    std::lock_guard<std::mutex> lock(mutex_);
    save_place_ = place;
    contents.resize(place.size, kOpenBus);
    save_ = std::move(contents);
}

std::vector<std::uint8_t> SimDumper::save_memory() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return save_;
}

std::array<std::uint8_t, 4> SimDumper::mapper_registers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mapper_registers_;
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
    if (const auto ram = sms_ram_index(address)) {
        return read_save_byte(*ram);
    }
    if (!paged()) {
        return rom_[address % rom_.size()];
    }
    if (address < kSmsFixedStart && mapper_ == SimMapper::Sega) {
        return rom_[address];
    }
    if (mapper_ == SimMapper::Msx) {
        if (address < kSmsBankSize) {
            return rom_[address];
        }
        // Registers 0..3 page 0x8000, 0xA000, 0x4000, 0x6000.
        constexpr std::size_t kRegisterOfPage[] = {2, 3, 0, 1};
        const std::size_t page = msx_pages_[kRegisterOfPage[address / kMsxPageSize - 2]];
        return rom_[(page * kMsxPageSize + address % kMsxPageSize) % rom_.size()];
    }
    if (codemasters_ram_ && address >= kCodemastersRamWindow) {
        return kOpenBus;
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
    const std::uint64_t first = offset;
    std::uint8_t* const start = out;
    const std::size_t total = count;
    while (count > 0) {
        const std::size_t from = static_cast<std::size_t>(offset % rom_.size());
        const std::size_t run = std::min(count, rom_.size() - from);
        std::memcpy(out, rom_.data() + from, run);
        out += run;
        offset += run;
        count -= run;
    }
    overlay_md_save(first, start, total);
}

void SimDumper::overlay_md_save(std::uint64_t offset, std::uint8_t* out, std::size_t count) const {
    if (save_.empty() || rom_.size() > kMdSaveRomLimit) {
        return;
    }
    const bool both = save_place_.md_lanes == SaveLanes::Both;
    const std::uint64_t region = both ? save_place_.md_start : save_place_.md_start & ~1u;
    const std::uint64_t region_end = region + (both ? 1 : 2) * save_.size();
    const std::uint64_t from = std::max<std::uint64_t>(offset, region);
    const std::uint64_t to = std::min<std::uint64_t>(offset + count, region_end);
    for (std::uint64_t address = from; address < to; ++address) {
        const auto index = md_save_index(address);
        out[address - offset] = index ? read_save_byte(*index) : kOpenBus;
    }
}

std::optional<std::size_t> SimDumper::md_save_index(std::uint64_t address) const {
    if (save_.empty() || rom_.size() > kMdSaveRomLimit || address < save_place_.md_start) {
        return std::nullopt;
    }
    const std::uint64_t distance = address - save_place_.md_start;
    if (save_place_.md_lanes == SaveLanes::Both) {
        return distance < save_.size() ? std::optional<std::size_t>(distance) : std::nullopt;
    }
    if (distance % 2 != 0 || distance / 2 >= save_.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(distance / 2);
}

std::optional<std::size_t> SimDumper::sms_ram_index(std::uint32_t address) const {
    const std::uint8_t control = mapper_registers_[0];
    if (save_.empty() || (control & kSmsRamEnable) == 0 || address < kSmsRamWindow ||
        address >= kSmsRamWindow + kSmsBankSize) {
        return std::nullopt;
    }
    const std::size_t bank = (control & kSmsRamSecondBank) ? 1 : 0;
    return (bank * kSmsBankSize + (address - kSmsRamWindow)) % save_.size();
}

std::uint8_t SimDumper::read_save_byte(std::size_t index) const {
    if (index < faults_.unstable_save_bytes)
        return static_cast<std::uint8_t>(save_[index] + rom_reads_);
    return save_[index];
}

void SimDumper::store_save_byte(std::size_t index, std::uint8_t value) {
    if (save_writes_corrupted_ < faults_.corrupt_save_writes) {
        ++save_writes_corrupted_;
        value = static_cast<std::uint8_t>(~value);
    }
    save_[index] = value;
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

std::uint8_t SimDumper::data_lines_fault(std::uint8_t byte, unsigned first_line, bool dirty) const {
    if (const auto& stuck = faults_.stuck_data_line;
        stuck && stuck->line >= first_line && stuck->line < first_line + 8) {
        const auto bit = static_cast<std::uint8_t>(1u << (stuck->line - first_line));
        byte = stuck->value ? (byte | bit) : (byte & ~bit);
    }
    if (const auto& line = faults_.dirty_data_line;
        dirty && line && line->line >= first_line && line->line < first_line + 8)
        byte |= static_cast<std::uint8_t>(1u << (line->line - first_line));
    return byte;
}

void SimDumper::apply_dirty_lines(std::uint64_t offset, std::uint8_t* out,
                                  std::size_t count) const {
    if (!faults_.dirty_data_line && !faults_.dirty_address_line && !faults_.stuck_data_line)
        return;
    const std::uint64_t read = rom_reads_ - rom_reads_at_faults_;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t at = offset + i;
        if (console_ == Console::SMS && (at & 1) == 0)
            continue;  // the view's even bytes are no cartridge byte
        const std::uint64_t unit = console_ == Console::MD ? at & ~std::uint64_t(1) : at >> 1;
        if (const auto& line = faults_.dirty_address_line) {
            const std::uint64_t bit = std::uint64_t(1) << line->line;
            if ((unit & bit) == 0 && chance(read, unit, kDecideAddress) < line->probability) {
                out[i] = console_ == Console::MD
                             ? cartridge_byte(static_cast<std::uint32_t>(at | bit))
                             : cartridge_byte(static_cast<std::uint32_t>((unit | bit) & 0xFFFF));
            }
        }
        const bool dirty = faults_.dirty_data_line &&
                           chance(read, unit, kDecideData) < faults_.dirty_data_line->probability;
        // MD: the even byte of a word on D8-D15, the odd byte on D0-D7.
        const unsigned first_line = console_ == Console::MD && (at & 1) == 0 ? 8 : 0;
        out[i] = data_lines_fault(out[i], first_line, dirty);
    }
}

void SimDumper::carry_out(const SimCommand& command) {
    switch (command.code) {
        case kWriteCartByte:
            write_cartridge(command.address, command.value);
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

void SimDumper::write_cartridge(std::uint32_t address, std::uint16_t value) {
    const auto byte = static_cast<std::uint8_t>(value);
    if (console_ == Console::MD) {
        if (const auto index = md_save_index(address)) {
            store_save_byte(*index, byte);
        }
        return;
    }
    if ((address & 1) != 0) {
        return;
    }
    const std::uint32_t cartridge_address = address / 2;
    if (mapper_ != SimMapper::Sega) {
        write_paging_register(address, value);
        return;
    }
    if (cartridge_address >= kSmsRamControl && cartridge_address <= 0xFFFF) {
        mapper_registers_[cartridge_address - kSmsRamControl] = byte;
    }
    if (const auto ram = sms_ram_index(cartridge_address)) {
        store_save_byte(*ram, byte);
        return;
    }
    write_paging_register(address, value);
}

void SimDumper::write_paging_register(std::uint32_t address, std::uint16_t value) {
    if (!paged()) {
        return;
    }
    // The bank number travels over the data lines, dirty contacts and all.
    const bool dirty =
        faults_.dirty_data_line && chance(commands_.size(), address, kDecideMapperWrite) <
                                       faults_.dirty_data_line->probability;
    const std::uint8_t number = data_lines_fault(static_cast<std::uint8_t>(value), 0, dirty);
    const auto bank = static_cast<std::uint8_t>(number % bank_count());
    if (mapper_ == SimMapper::Codemasters) {
        const std::uint32_t cartridge_address = address / 2;
        if (cartridge_address == 0x4000) {
            codemasters_ram_ = (number & 0x80) != 0;
            banks_[1] = static_cast<std::uint8_t>((number & 0x7F) % bank_count());
        } else if (cartridge_address == 0x0000 || cartridge_address == 0x8000) {
            banks_[cartridge_address / kSmsBankSize] = bank;
        }
        return;
    }
    if (mapper_ == SimMapper::Korean) {
        if (address / 2 == 0xA000)
            banks_[2] = bank;
        return;
    }
    if (mapper_ == SimMapper::Msx) {
        const std::size_t pages = (rom_.size() + kMsxPageSize - 1) / kMsxPageSize;
        if (address / 2 < msx_pages_.size())
            msx_pages_[address / 2] = static_cast<std::uint8_t>(number % pages);
        return;
    }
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
