/*
 * Moves the bytes of a save memory between the device and a vector, piece by piece, with progress
 * and failures counted in save bytes rather than bus addresses. Reading sizes the vector, then
 * either picks the save's lane out of wider MD bus reads or copies the SMS RAM window bank by
 * bank. Writing takes one path for both consoles: it gathers byte writes into messages, and
 * write_offset hides the difference in addressing. On SMS the RAM bank has to be shown before the
 * bytes in it are touched.
 */
#include "operations/saves/save_memory_bus.h"

#include <algorithm>

#include "device/command_blocks.h"
#include "device/device_link.h"
#include "operations/dump_buffer.h"

namespace kestrel {
namespace {

using Outcome = SaveTransfer::Outcome;

// MD reads cover whole aligned bus pieces, as the cache-bypassing reads need.
constexpr std::uint32_t kBusAlignment = 4096;
// A multiple of kBusAlignment, so that stepping by it from an aligned start keeps each read
// aligned.
constexpr std::uint32_t kBusPiece = 16 * 1024;
// SMS reads one RAM bank in pieces of this many bytes.
constexpr std::uint32_t kSmsPiece = 4096;

bool stop(const CancelCheck& canceled) {
    return canceled && canceled();
}

SaveTransfer read_md(const SaveMemoryPlace& place, std::vector<std::uint8_t>& save,
                     const SaveProgress& progress, const CancelCheck& canceled) {
    const std::uint32_t first = place.md_start;
    // Needs at least one byte, or the subtraction wraps; read_save_bytes returns early on zero.
    // For 8 KiB from 0x200001 in steps of 2, the last address is 0x203FFF, and the aligned span
    // 0x200000 to 0x204000 is a single piece.
    const std::uint32_t last = first + place.md_step * (place.bytes - 1);
    const std::uint32_t bus_start = first / kBusAlignment * kBusAlignment;
    const std::uint32_t bus_end = (last / kBusAlignment + 1) * kBusAlignment;
    DumpBuffer piece(kBusPiece);
    if (!piece.valid())
        return {Outcome::Failed, 0};
    std::uint32_t next = 0;  // the next save byte to take
    for (std::uint32_t at = bus_start; at < bus_end; at += kBusPiece) {
        const std::uint32_t length = std::min(kBusPiece, bus_end - at);
        if (read_rom(at, piece.data(), length) != static_cast<int>(length))
            return {Outcome::Failed, next};
        // Carries on from the previous piece, so `address` is never below `at`; the break leaves
        // `next` on the first save byte of the following piece.
        for (; next < place.bytes; ++next) {
            const std::uint32_t address = first + place.md_step * next;
            if (address >= at + length)
                break;
            save[next] = piece.data()[address - at];
        }
        if (progress)
            progress(next);
        // Asked after the last piece too, so a cancel can discard a read that was already
        // complete.
        if (stop(canceled))
            return {Outcome::Canceled, next};
    }
    return {};
}

SaveTransfer read_sms(const SaveMemoryPlace& place, SmsRamAccess& ram,
                      std::vector<std::uint8_t>& save, const SaveProgress& progress,
                      const CancelCheck& canceled) {
    for (std::uint32_t done = 0; done < place.bytes;) {
        // Pieces divide a bank evenly, so `done` lands on each bank's start and no read crosses
        // into the next bank.
        if (done % kSmsRamBank == 0 && !ram.show_ram_bank(done / kSmsRamBank))
            return {Outcome::Failed, done};
        const std::uint32_t length = std::min(kSmsPiece, place.bytes - done);
        const std::uint32_t address = kSmsRamWindow + done % kSmsRamBank;
        if (read_rom8(address, save.data() + done, length) == 0)
            return {Outcome::Failed, done};
        done += length;
        if (progress)
            progress(done);
        if (stop(canceled))
            return {Outcome::Canceled, done};
    }
    return {};
}

// The address field of save byte `index`'s write, in "DUMP.ROM" offset units.
std::uint32_t write_offset(const SaveMemoryPlace& place, std::uint32_t index) {
    if (place.console == Console::MD)
        return place.md_start + place.md_step * index;
    // SMS addresses go out doubled: save byte 0, at 0x8000 in the window, becomes 0x10000.
    return 2 * (kSmsRamWindow + index % kSmsRamBank);
}

}  // namespace

SaveTransfer read_save_bytes(const SaveMemoryPlace& place, SmsRamAccess* sms,
                             std::vector<std::uint8_t>& save, const SaveProgress& progress,
                             const CancelCheck& canceled) {
    save.assign(place.bytes, 0);
    if (place.bytes == 0)
        return {};
    if (place.console == Console::MD)
        return read_md(place, save, progress, canceled);
    return read_sms(place, *sms, save, progress, canceled);
}

// `save` must hold at least place.bytes bytes, as its size is not checked. There is no cancel
// here: a write runs until it is done or fails, and a failure's offset is the first byte of the
// message that failed.
SaveTransfer write_save_bytes(const SaveMemoryPlace& place, SmsRamAccess* sms,
                              const std::vector<std::uint8_t>& save, const SaveProgress& progress) {
    std::vector<CartByteWrite> message;
    message.reserve(kSaveWritesPerMessage);
    for (std::uint32_t done = 0; done < place.bytes;) {
        // A message never spans two SMS RAM banks: the bank is chosen before it.
        if (sms != nullptr && done % kSmsRamBank == 0 && !sms->show_ram_bank(done / kSmsRamBank))
            return {Outcome::Failed, done};
        const std::uint32_t count = std::min(kSaveWritesPerMessage, place.bytes - done);
        message.clear();
        for (std::uint32_t k = done; k < done + count; ++k)
            message.push_back({write_offset(place, k), save[k]});
        if (write_cart_bytes(message.data(), count) == 0)
            return {Outcome::Failed, done};
        done += count;
        if (progress)
            progress(done);
    }
    return {};
}

}  // namespace kestrel
