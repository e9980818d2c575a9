/*
 * Looks for bus faults in a single image, by finding bits that never change and address offsets at
 * which the content repeats. The image is first cut to the length worth judging, then its non-fill
 * bytes are folded into per-lane bit masks that give the stuck data lines. Only with enough
 * content does it go on to the repeats: on SMS first whether every bank is equal, which ends the
 * search, then a mirror test for each address bit. Nothing is kept between calls, and an empty
 * result is what lets a matching second read count as proof.
 */
#include "operations/diagnosis/single_read_check.h"

#include <array>
#include <cstring>
#include <optional>

#include "cartridge/edge_contacts.h"
#include "cartridge/md_header.h"
#include "operations/diagnosis/bus_lines.h"
#include "operations/diagnosis/diagnosis_thresholds.h"

namespace kestrel {
namespace {

// Fill counts neither for nor against a line: an image of 0xFF alone would otherwise show all
// eight bits stuck at 1.
bool is_fill(std::uint8_t byte) {
    return byte == 0xFF || byte == 0x00;
}

// One lane of bytes (every byte for SMS, every other for MD): which bits are 1 in all of
// its non-fill bytes, which are 1 in any, and how many non-fill bytes there are.
struct LaneBits {
    // These start values are the neutral ones for AND and OR. With no byte folded in, every bit
    // looks stuck both ways, so bytes must be checked before the masks are used.
    std::uint8_t all = 0xFF;
    std::uint8_t any = 0x00;
    std::uint64_t bytes = 0;
};

LaneBits lane_bits(const std::uint8_t* image, std::uint32_t size, std::uint32_t first,
                   std::uint32_t step) {
    LaneBits lane;
    for (std::uint32_t i = first; i < size; i += step) {
        const std::uint8_t byte = image[i];
        if (is_fill(byte))
            continue;
        // Bytes 0x12 and 0x56 give all = 0x12 and any = 0x56: bits 1 and 4 were always 1, bits 0,
        // 3, 5 and 7 always 0, and bits 2 and 6 changed.
        lane.all &= byte;
        lane.any |= byte;
        ++lane.bytes;
    }
    return lane;
}

void add_stuck_lines(Console console, const LaneBits& lane, unsigned first_line,
                     std::vector<Suspect>& suspects) {
    if (lane.bytes < diagnosis::kStuckLineBytes)
        return;
    for (unsigned bit = 0; bit < 8; ++bit) {
        const bool ones = (lane.all >> bit) & 1;
        const bool zeros = !((lane.any >> bit) & 1);
        if (!ones && !zeros)
            continue;
        const unsigned line = first_line + bit;
        Suspect suspect;
        suspect.kind = SuspectKind::StuckData;
        suspect.line = data_line_name(line);
        suspect.contact = std::string(contact_of_line(console, suspect.line));
        suspect.lane = data_line_lane(console, line);
        suspect.count = lane.bytes;
        suspect.share = 1.0;
        suspect.direction = ones ? FlipDirection::StuckAt1 : FlipDirection::StuckAt0;
        suspect.confidence = Confidence::High;
        suspects.push_back(suspect);
    }
}

// Whether every block of 2^(n+1) bytes below `limit` has equal halves.
bool mirrors_at(const std::uint8_t* image, std::uint32_t limit, unsigned n) {
    // The caller keeps 2 * half within limit; a larger n would compare nothing and return true. A
    // tail shorter than a whole block is not compared.
    const std::uint32_t half = std::uint32_t(1) << n;
    for (std::uint32_t block = 0; block + 2 * half <= limit; block += 2 * half) {
        if (std::memcmp(image + block, image + block + half, half) != 0)
            return false;
    }
    return true;
}

constexpr std::uint32_t kSmsBankBytes = 16 * 1024;

// SMS: at least four banks, all the same: the mapper never took a bank number.
bool every_bank_the_same(const std::uint8_t* image, std::uint32_t limit) {
    if (limit < 4 * kSmsBankBytes)
        return false;
    for (std::uint32_t bank = kSmsBankBytes; bank + kSmsBankBytes <= limit; bank += kSmsBankBytes) {
        if (std::memcmp(image, image + bank, kSmsBankBytes) != 0)
            return false;
    }
    return true;
}

}  // namespace

std::uint32_t diagnosed_bytes(Console console, const std::uint8_t* image, std::uint32_t size) {
    if (console != Console::MD)
        return size;
    const std::optional<MdHeader> header = parse_md_header(image, size);
    // A header size of 0x200 or less, or one not below size, is ignored and the whole image is
    // judged. A 4 MiB read whose header gives 1 MiB is judged on its first 1 MiB.
    if (header && header->rom_size && *header->rom_size<size&& * header->rom_size> 0x200)
        return *header->rom_size;
    return size;
}

std::vector<Suspect> check_single_read(Console console, const std::uint8_t* image,
                                       std::uint32_t size) {
    std::vector<Suspect> suspects;
    const std::uint32_t limit = diagnosed_bytes(console, image, size);
    std::uint64_t content_bytes = 0;
    if (console == Console::MD) {
        const LaneBits odd = lane_bits(image, limit, 1, 2);
        const LaneBits even = lane_bits(image, limit, 0, 2);
        add_stuck_lines(console, odd, 0, suspects);
        add_stuck_lines(console, even, 8, suspects);
        // The lanes count together here, though each had to reach the threshold alone to name a
        // data line: 600 + 600 bytes name none but still allow the mirror tests.
        content_bytes = odd.bytes + even.bytes;
    } else {
        const LaneBits all = lane_bits(image, limit, 0, 1);
        add_stuck_lines(console, all, 0, suspects);
        content_bytes = all.bytes;
    }
    // An image of fill alone mirrors everywhere and says nothing.
    if (content_bytes < diagnosis::kStuckLineBytes)
        return suspects;
    // Must come before the mirror loop: equal banks also mirror at every bank bit tested, which
    // would blame several data lines for one fault.
    if (console == Console::SMS && every_bank_the_same(image, limit)) {
        for (const char* line : {"/WR", "A14", "/M0-7"}) {
            Suspect suspect;
            suspect.kind = SuspectKind::MapperWrite;
            suspect.line = line;
            suspect.contact = std::string(contact_of_line(console, line));
            suspect.count = limit / kSmsBankBytes;
            suspect.share = 1.0;
            suspect.confidence = Confidence::Medium;
            suspects.push_back(suspect);
        }
        return suspects;
    }
    // The top half's mirror is a dead line only when the ROM should fill the image.
    const bool header_says_full =
        console == Console::MD && parse_md_header(image, size) && limit == size;
    // The 64-bit shift keeps 2^(n+1) from wrapping to 0 at n = 31, which would let the loop run
    // on.
    for (unsigned n = lowest_address_bit(console); n < 32 && (std::uint64_t(2) << n) <= limit;
         ++n) {
        // True only for the largest block that fits: with a limit of 1 MiB, n = 19 is the top and
        // n = 18 is not.
        const bool top = (std::uint64_t(2) << n) > limit / 2;
        if (top && !header_says_full)
            continue;
        if (!mirrors_at(image, limit, n))
            continue;
        Suspect suspect;
        suspect.count = limit / 2;
        suspect.share = 1.0;
        suspect.direction = FlipDirection::Stuck;
        suspect.confidence = Confidence::High;
        // From this bit up, the offset comes from the bank number, which reaches the mapper over
        // the data lines, so the suspect is a data line and not an address line.
        if (console == Console::SMS && n >= kSmsBankBit) {
            suspect.kind = SuspectKind::BankBit;
            suspect.line = data_line_name(n - kSmsBankBit);
        } else {
            suspect.kind = SuspectKind::DeadAddress;
            suspect.line = "A" + std::to_string(n);
        }
        suspect.contact = std::string(contact_of_line(console, suspect.line));
        suspects.push_back(suspect);
    }
    return suspects;
}

bool second_read_can_vouch(const std::vector<Suspect>& single_read_suspects) {
    // One suspect of any kind or confidence is enough to refuse; dump_rom then ends as Unstable
    // when nothing else vouches for the image.
    return single_read_suspects.empty();
}

}  // namespace kestrel
