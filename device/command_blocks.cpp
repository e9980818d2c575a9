#include "device/command_blocks.h"

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>
#include <vector>

#include "device/checksums.h"
#include "device/device_link.h"

namespace kestrel {
namespace {

constexpr std::size_t kParamOffset = 3;       // first parameter byte of a block
constexpr std::size_t kDataOffset = 12;       // first data byte of a 0xE4F0 block
constexpr std::uint32_t kDataPerBlock = 256;  // data bytes a 0xE4F0 block carries at most
constexpr std::size_t kCrcOffset = 510;
constexpr std::uint16_t kWriteCartByte = 0x0613;

using Block = std::array<std::uint8_t, kBlockSize>;

void put_le16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put_le32(std::uint8_t* at, std::uint32_t value) {
    put_le16(at, value);
    put_le16(at + 2, value >> 16);
}

// A zeroed block carrying `code`; send_blocks fills in the lead byte and CRC.
Block make_block(std::uint16_t code) {
    Block block{};
    put_le16(block.data() + 1, code);
    return block;
}

// The parameters of a 0x0613 block: address field at 3..6, a one-byte write, the value.
void fill_cart_byte_block(std::uint8_t* block, std::uint32_t offset, std::uint32_t value) {
    put_le32(block + kParamOffset, offset);
    block[7] = 0x01;
    block[8] = 0x00;
    put_le16(block + 9, value);
}

// A block whose only parameter is a 32-bit number at bytes 3..6.
int send_with_argument(std::uint16_t code, std::uint32_t argument) {
    Block block = make_block(code);
    put_le32(block.data() + kParamOffset, argument);
    return send_blocks(block.data(), kBlockSize);
}

}  // namespace

int send_blocks(std::uint8_t* blocks, std::uint32_t length) {
    if (length % kBlockSize != 0) {
        return 0;  // a torn block would reach the device with no valid CRC
    }
    for (std::uint32_t start = 0; start < length; start += kBlockSize) {
        std::uint8_t* block = blocks + start;
        block[0] = kBlockLead;
        const std::uint16_t crc = crc16_xmodem(block, kCrcOffset);
        block[kCrcOffset] = static_cast<std::uint8_t>(crc >> 8);
        block[kCrcOffset + 1] = static_cast<std::uint8_t>(crc);
    }
    char path[256];
    device_file_path("CMD.CMD", path);
    return write_whole_file(path, blocks, length);
}

int write_cart_byte(std::uint32_t address, std::int32_t value) {
    Block block = make_block(kWriteCartByte);
    // The device counts addresses in "DUMP.ROM" offsets, two per cartridge byte.
    fill_cart_byte_block(block.data(), 2 * address, static_cast<std::uint32_t>(value));
    return send_blocks(block.data(), kBlockSize);
}

int write_cart_bytes(const CartByteWrite* writes, std::uint32_t count) {
    if (writes == nullptr || count == 0 || std::uint64_t{count} * kBlockSize > INT32_MAX) {
        return 0;
    }
    std::vector<std::uint8_t> message(std::size_t{count} * kBlockSize);
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint8_t* block = message.data() + std::size_t{k} * kBlockSize;
        put_le16(block + 1, kWriteCartByte);
        fill_cart_byte_block(block, writes[k].offset, writes[k].value);
    }
    return send_blocks(message.data(), static_cast<std::uint32_t>(message.size()));
}

int send_cmd_fff0() {
    Block block = make_block(0xFFF0);
    return send_blocks(block.data(), kBlockSize);
}

int send_cmd_e0f0(std::uint32_t argument) {
    return send_with_argument(0xE0F0, argument);
}

int query_cmd_e2f0(std::uint32_t argument) {
    // The reply is read even when the send failed: the device may still hold one.
    send_with_argument(0xE2F0, argument);
    std::uint8_t reply[2] = {};
    if (read_status(0, reply, sizeof reply) == 0) {
        return 0;
    }
    return reply[0] | (reply[1] << 8);
}

int write_data_e4f0(std::uint32_t address, const std::uint8_t* data, std::uint32_t count) {
    if (count == 0) {
        Block empty{};
        return send_blocks(empty.data(), 0);  // truncates the command file to empty
    }
    const std::uint64_t block_count = (std::uint64_t{count} + kDataPerBlock - 1) / kDataPerBlock;
    if (data == nullptr || block_count * kBlockSize > INT32_MAX) {
        return 0;
    }
    std::vector<std::uint8_t> message(static_cast<std::size_t>(block_count) * kBlockSize);
    for (std::uint32_t k = 0; k < block_count; ++k) {
        std::uint8_t* block = message.data() + std::size_t{k} * kBlockSize;
        const std::uint32_t first = k * kDataPerBlock;
        const std::uint32_t in_block = std::min(kDataPerBlock, count - first);
        put_le16(block + 1, 0xE4F0);
        put_le32(block + kParamOffset, address + first);
        put_le16(block + 7, in_block);
        std::copy(data + first, data + first + in_block, block + kDataOffset);
    }
    return send_blocks(message.data(), static_cast<std::uint32_t>(message.size()));
}

int boot_cmd_07f0(std::int32_t flags) {
    static constexpr std::uint8_t kArguments[4][4] = {
        {0x00, 0x00, 0x00, 0x00},  // neither bit
        {0x00, 0x01, 0x00, 0x00},  // bit 0
        {0xFF, 0xFF, 0xFF, 0xFF},  // bit 7
        {'B', 'O', 'O', 'T'},      // bits 0 and 7
    };
    const int choice = (flags & 0x01) | ((flags & 0x80) >> 6);
    Block block = make_block(0x07F0);
    std::copy(std::begin(kArguments[choice]), std::end(kArguments[choice]),
              block.begin() + kParamOffset);
    return send_blocks(block.data(), kBlockSize);
}

int send_cmd_0af0() {
    Block block = make_block(0x0AF0);
    return send_blocks(block.data(), kBlockSize);
}

int query_cmd_04f0(std::uint8_t* buffer, std::uint32_t length) {
    Block block = make_block(0x04F0);
    if (send_blocks(block.data(), kBlockSize) == 0) {
        return 0;
    }
    return read_status(0, buffer, length) != 0 ? 1 : 0;
}

}  // namespace kestrel
