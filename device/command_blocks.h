#pragma once
// The 512-byte command blocks written to "CMD.CMD" and the client's command vocabulary.

#include <cstddef>
#include <cstdint>

namespace kestrel {

constexpr std::uint32_t kBlockSize = 512;
constexpr std::uint8_t kBlockLead = 0x5A;

// Layout of one command block; every byte a command does not name is zero.
struct CommandBlock {
    std::uint8_t lead;         // 0x5A, set by send_blocks
    std::uint8_t code[2];      // command code, little-endian
    std::uint8_t params[507];  // parameters, by command
    std::uint8_t crc[2];       // CRC-16/XMODEM of bytes 0..509, high byte first
};
static_assert(sizeof(CommandBlock) == kBlockSize, "a command block is 512 bytes");

// Sets the lead byte and CRC of every block in place, then writes all blocks to "CMD.CMD"
// in one write. Returns the bytes written, 0 on failure; a length that is not a whole
// multiple of 512 is refused with 0 and nothing is written.
int send_blocks(std::uint8_t* blocks, std::uint32_t length);

// 0x0613: writes value at cartridge address (carried as 2 * address).
int write_cart_byte(std::uint32_t address, std::int32_t value);

// One byte write for write_cart_bytes: `offset` is the address field as the device takes
// it, in "DUMP.ROM" offset units (MD: the bus address itself, odd or even; SMS: 2 * A).
struct CartByteWrite {
    std::uint32_t offset;
    std::uint8_t value;
};
// 0x0613 once per entry, all blocks in one write of "CMD.CMD". Returns the bytes written;
// 0 when count is 0, writes is null or the message would be too long for one write.
int write_cart_bytes(const CartByteWrite* writes, std::uint32_t count);
// 0xFFF0.
int send_cmd_fff0();
// 0xE0F0 with a 32-bit argument.
int send_cmd_e0f0(std::uint32_t argument);
// 0xE2F0: sends, then reads back the 16-bit reply at offset 0 of "K-DRIVER.DMP" (0 on failure).
int query_cmd_e2f0(std::uint32_t argument);
// 0xE4F0: count data bytes in blocks of up to 256, all in one write.
int write_data_e4f0(std::uint32_t address, const std::uint8_t* data, std::uint32_t count);
// 0x07F0: bytes 3..6 chosen by bits 0 and 7 of flags.
int boot_cmd_07f0(std::int32_t flags);
// 0x0AF0.
int send_cmd_0af0();
// 0x04F0: sends, then reads `length` reply bytes at offset 0 of "K-DRIVER.DMP"; 1 or 0.
int query_cmd_04f0(std::uint8_t* buffer, std::uint32_t length);

}  // namespace kestrel
