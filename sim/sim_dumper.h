#pragma once
// A model of the dumper device holding one cartridge.
//
// It presents the device's three files and carries out the command blocks written to
// "CMD.CMD"; see sim_dumper.cpp for the file layout and the SMS paging model. Thread-safe:
// the FUSE program serves reads and writes from several threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::sim {

enum class Console { MD, SMS };

// One command block the model carried out.
struct SimCommand {
    std::uint16_t code;     // command code
    std::uint32_t address;  // bytes 3..6 of the block
    std::uint16_t value;    // bytes 9..10 of the block
    bool operator==(const SimCommand& other) const {
        return code == other.code && address == other.address && value == other.value;
    }
};

// A dirty contact: each bus unit read (an MD word, an SMS byte) has the line read 1 with
// this probability, drawn afresh for every read of "DUMP.ROM".
struct DirtyLine {
    unsigned line = 0;  // MD data lines D0-D15, address lines A1-A23; SMS D0-D7, A0-A15
    double probability = 0;
};

// A data line that reads the same value whatever the cartridge holds.
struct StuckLine {
    unsigned line = 0;
    bool value = false;
};

// How a paged SMS cartridge (over 48 KiB) selects its banks: the windows at 0x0000, 0x4000
// and 0x8000 show banks 0, 1, 2 (Sega) or 0, 1, 0 (Codemasters, Korean) at start.
//   Sega:        0xFFFD, 0xFFFE, 0xFFFF (see "SMS paging" in sim_dumper.cpp);
//   Codemasters: writes at 0x0000, 0x4000 and 0x8000 select the bank of their window (the
//                first KiB pages too); bit 7 of the write at 0x4000 maps the cartridge's
//                RAM, which this model lacks, at 0xA000..0xBFFF: it reads open bus then;
//   Korean:      a write at 0xA000 selects the bank at 0x8000;
//   MSX:         writes at 0x0000, 0x0001, 0x0002, 0x0003 select the 8 KiB page at 0x8000,
//                0xA000, 0x4000 and 0x6000 (all page 0 at start); 0x0000..0x3FFF is fixed.
// On these cartridges 0xFFFC..0xFFFF is the console's RAM: writes there change nothing on
// the cartridge.
enum class SimMapper { Sega, Codemasters, Korean, Msx };

// Faults a test or a demonstration can switch on.
struct SimFaults {
    // After this many further reads of "DUMP.ROM" (counted from set_faults), reads fail.
    std::optional<std::size_t> fail_reads_after;
    bool fail_commands = false;  // writes of "CMD.CMD" fail
    bool no_status = false;      // "K-DRIVER.DMP" cannot be read
    // Reads of "DUMP.ROM" are unstable, like a dirty contact: read number r (counting
    // from 1 at set_faults) flips bit r % 8 of every byte whose file offset k has
    // (k + r) % N == 0, for N = unstable_reads (0 counts as none). So any read of N bytes
    // or more differs from the cartridge, and the same read made twice gives different data.
    std::optional<std::size_t> unstable_reads = std::nullopt;
    // The next this many byte writes into the save memory (counted from set_faults) are
    // stored with every bit inverted, so that reading them back differs.
    std::size_t corrupt_save_writes = 0;
    // Dirty contacts. A dirty address line An makes a unit whose address has bit n clear
    // read the unit at the address with bit n set. A dirty or stuck data line also changes
    // the bank number of an SMS mapper write, which goes over the same lines.
    std::optional<DirtyLine> dirty_data_line = std::nullopt;
    std::optional<DirtyLine> dirty_address_line = std::nullopt;
    std::optional<StuckLine> stuck_data_line = std::nullopt;
    // The save memory's first this many bytes read differently every time, like a save
    // chip on a failing contact: each comes with the number of the read that delivers it
    // added, so no two reads of the whole save memory agree.
    std::size_t unstable_save_bytes = 0;
};

// Which bytes of each MD bus word the save memory answers on.
enum class SaveLanes { Odd, Even, Both };

// The cartridge's battery-backed save memory and where it answers.
struct SimSaveMemory {
    std::size_t size = 0;               // bytes it holds; 0: the cartridge has none
    std::uint32_t md_start = 0x200001;  // MD: bus address of its first byte
    SaveLanes md_lanes = SaveLanes::Odd;
};

class SimDumper {
  public:
    static constexpr std::string_view kCommandFile = "CMD.CMD";
    static constexpr std::string_view kStatusFile = "K-DRIVER.DMP";
    static constexpr std::string_view kRomFile = "DUMP.ROM";

    SimDumper(Console console, std::vector<std::uint8_t> rom, std::string label,
              std::array<std::uint8_t, 16> firmware_id);

    Console console() const { return console_; }
    const std::string& label() const { return label_; }
    const std::vector<std::uint8_t>& rom() const { return rom_; }

    // Largest ROM the console's address space holds.
    static std::size_t max_rom_size(Console console);

    // Whether name is one of the three device files, and its size in bytes.
    static bool is_device_file(std::string_view name);
    std::uint64_t file_size(std::string_view name) const;

    // Reads up to length bytes of a device file at offset. Returns the count delivered
    // (short at the end of the file), or -1 when the read fails (unknown file or a fault).
    long read_file(std::string_view name, std::uint64_t offset, void* buffer, std::size_t length);

    // Carries out the blocks of one write of "CMD.CMD", in order. A block with a bad lead
    // byte or CRC-16 is ignored and counted. Returns false when commands fail (a fault).
    bool write_commands(const std::uint8_t* data, std::size_t length);

    void set_faults(const SimFaults& faults);
    // SMS: the cartridge's mapper (Sega at first), its windows back at their start banks.
    void set_mapper(SimMapper mapper);

    // Gives the cartridge save memory at `place`, holding `contents` (cut or padded with
    // 0xFF to place.size). Without it, the cartridge has none.
    void set_save_memory(const SimSaveMemory& place, std::vector<std::uint8_t> contents);
    // What the save memory holds now.
    std::vector<std::uint8_t> save_memory() const;
    // SMS: the values last written to the mapper registers 0xFFFC..0xFFFF (0, 0, 1, 2 at
    // start).
    std::array<std::uint8_t, 4> mapper_registers() const;

    // The commands carried out, in order, and the number of blocks ignored as bad.
    std::vector<SimCommand> commands() const;
    std::size_t bad_blocks() const;
    // Number of reads of "DUMP.ROM" served so far.
    std::size_t rom_reads() const;

  private:
    bool paged() const;
    std::size_t bank_count() const;
    std::uint8_t cartridge_byte(std::uint32_t address) const;
    std::uint8_t status_byte(std::uint64_t offset) const;
    void copy_rom_view(std::uint64_t offset, std::uint8_t* out, std::size_t count) const;
    void disturb_rom_read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const;
    void apply_dirty_lines(std::uint64_t offset, std::uint8_t* out, std::size_t count) const;
    std::uint8_t data_lines_fault(std::uint8_t byte, unsigned first_line, bool dirty) const;
    void carry_out(const SimCommand& command);
    void write_paging_register(std::uint32_t address, std::uint16_t value);
    void write_cartridge(std::uint32_t address, std::uint16_t value);
    std::optional<std::size_t> md_save_index(std::uint64_t address) const;
    std::optional<std::size_t> sms_ram_index(std::uint32_t address) const;
    void overlay_md_save(std::uint64_t offset, std::uint8_t* out, std::size_t count) const;
    void store_save_byte(std::size_t index, std::uint8_t value);
    std::uint8_t read_save_byte(std::size_t index) const;

    const Console console_;
    const std::vector<std::uint8_t> rom_;
    const std::string label_;
    const std::array<std::uint8_t, 16> firmware_id_;

    mutable std::mutex mutex_;
    SimFaults faults_;
    SimMapper mapper_ = SimMapper::Sega;
    bool codemasters_ram_ = false;                // bit 7 of the last Codemasters write at 0x4000
    std::array<std::uint8_t, 3> banks_{0, 1, 2};  // SMS banks in the windows 0x0000, 0x4000, 0x8000
    std::array<std::uint8_t, 4> msx_pages_{};     // MSX: the 8 KiB pages at 0x8000, 0xA000,
                                                  // 0x4000, 0x6000
    std::array<std::uint8_t, 4> mapper_registers_{0, 0, 1, 2};  // SMS 0xFFFC..0xFFFF
    SimSaveMemory save_place_;
    std::vector<std::uint8_t> save_;
    std::size_t save_writes_corrupted_ = 0;  // since the faults were set
    std::vector<SimCommand> commands_;
    std::size_t bad_blocks_ = 0;
    std::size_t rom_reads_ = 0;
    std::size_t rom_reads_at_faults_ = 0;   // rom_reads_ when the faults were set
    std::array<std::uint8_t, 16> reply_{};  // reply of the last reading command
};

}  // namespace kestrel::sim
