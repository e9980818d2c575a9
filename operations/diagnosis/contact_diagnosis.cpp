/*
 * Compares two reads of one cartridge and names the contacts whose failure would explain the
 * differences. The work goes from coarse to fine: the differing units are collected, pieces
 * explained as a whole are set aside, and the searches for single lines use what remains. Findings
 * gather in one shared suspect list, which later steps prune or amend and from which the advice is
 * drawn at the end. A single image is diagnosed by passing it as both reads.
 */
#include "operations/diagnosis/contact_diagnosis.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "cartridge/edge_contacts.h"
#include "operations/diagnosis/bus_lines.h"
#include "operations/diagnosis/diagnosis_thresholds.h"
#include "operations/diagnosis/single_read_check.h"

namespace kestrel {
namespace {

constexpr std::uint32_t kScanBlock = 4096;  // equal blocks are passed over with one memcmp

// Comparing the range with itself shifted by one byte shows that each byte equals its neighbour,
// so together with the first byte's value the whole range is known. An empty range is not uniform.
bool uniform(const std::uint8_t* bytes, std::uint32_t length, std::uint8_t value) {
    return length > 0 && bytes[0] == value &&
           (length == 1 || std::memcmp(bytes, bytes + 1, length - 1) == 0);
}

bool no_data(const std::uint8_t* bytes, std::uint32_t length) {
    return uniform(bytes, length, 0xFF) || uniform(bytes, length, 0x00);
}

// Joins the contacts with single spaces. A line for which contact_of_line gives nothing is left
// out, and no stray space remains in its place.
std::string joined_contacts(Console console, std::initializer_list<const char*> lines) {
    std::string contacts;
    for (const char* line : lines) {
        const std::string_view contact = contact_of_line(console, line);
        if (contact.empty())
            continue;
        if (!contacts.empty())
            contacts += ' ';
        contacts += contact;
    }
    return contacts;
}

Confidence confidence_of(bool high) {
    return high ? Confidence::High : Confidence::Medium;
}

// Direction as seen from the first read: a rising flip is a bit that is 1 there and 0 in the
// other. With 9 of 10 flips rising, the rising share is 0.9 and the falling share 0.1, and one of
// them has to reach kOneWayShare, or the answer is Both. No flips give Both too, which also avoids
// dividing by zero.
FlipDirection direction_of(std::uint64_t rising, std::uint64_t total) {
    if (total == 0)
        return FlipDirection::Both;
    const double up = double(rising) / double(total);
    if (up >= diagnosis::kOneWayShare)
        return FlipDirection::Rising;
    if (1.0 - up >= diagnosis::kOneWayShare)
        return FlipDirection::Falling;
    return FlipDirection::Both;
}

// The two images and what the diagnosis has found of them so far.
class Diagnoser {
  public:
    // limit_ is the smaller of the two images' diagnosed ends, so the line searches never use an
    // offset past either one. The piece count rounds up: 40 KiB of SMS ROM in 16 KiB pieces makes
    // 3, the last one partial. The images are borrowed, not copied, and must outlive the object.
    Diagnoser(Console console, const std::uint8_t* read, const std::uint8_t* other,
              std::uint32_t size)
        : console_(console),
          read_(read),
          other_(other),
          size_(size),
          unit_(bus_unit_bytes(console)),
          limit_(std::min(diagnosed_bytes(console, other, size),
                          diagnosed_bytes(console, read, size))) {
        result_.console = console;
        result_.size = size;
        result_.piece_bytes = diagnosis_piece_bytes(console);
        result_.piece_differences.assign((size + result_.piece_bytes - 1) / result_.piece_bytes, 0);
        excluded_.assign(result_.piece_differences.size(), false);
    }

    // The order matters. The piece searches mark excluded_ before keep_units_of_open_pieces drops
    // the units of those pieces, and the line searches take their shares from what is left. Below
    // kMinimumEvents units such shares would mean little. The single-read check runs even when the
    // reads agree, because a stuck line gives the same wrong bytes twice, and it comes late so
    // that it can match its findings against the suspects already named. The result is moved out,
    // so an object is good for one run.
    Diagnosis run() {
        scan();
        if (result_.differing_bytes != 0) {
            find_no_data_pieces();
            if (console_ == Console::SMS)
                find_repeated_banks();
            keep_units_of_open_pieces();
            if (units_.size() >= diagnosis::kMinimumEvents) {
                find_data_line();
                find_address_line();
                find_bridges();
            }
        }
        add_single_read_suspects();
        result_.advice = advice();
        return std::move(result_);
    }

  private:
    std::uint32_t unit_at(const std::uint8_t* image, std::uint32_t offset) const {
        return bus_unit(console_, image, offset);
    }

    // Counts differing bytes by piece and keeps the differing units below the ROM's end.
    void scan() {
        // An MD image of odd size ends in a byte without a partner. With 5 bytes, whole_units is
        // 4, so byte 4 can count as a differing byte but forms no unit, and unit_at never reads
        // past the image for it.
        const std::uint32_t whole_units = size_ - size_ % unit_;
        for (std::uint32_t block = 0; block < size_; block += kScanBlock) {
            const std::uint32_t end = std::min(size_, block + kScanBlock);
            if (std::memcmp(read_ + block, other_ + block, end - block) == 0)
                continue;
            for (std::uint32_t i = block; i < end; ++i) {
                if (read_[i] == other_[i])
                    continue;
                ++result_.differing_bytes;
                ++result_.piece_differences[i / result_.piece_bytes];
                if (!result_.first_difference)
                    result_.first_difference = i;
                if (i >= limit_)
                    ++result_.differing_past_rom_end;
                // Rounds down to the unit's first byte. Offsets rise through the scan, so a look
                // at the last kept unit is enough to keep an MD word once when both of its bytes
                // differ.
                const std::uint32_t unit = i - i % unit_;
                if (unit + unit_ > whole_units || (!units_.empty() && units_.back() == unit))
                    continue;
                ++result_.differing_units;
                if (unit + unit_ <= limit_)
                    units_.push_back(unit);
            }
        }
    }

    // The last piece may be short: with limit_ at 40 KiB, SMS piece 2 starts at 32 KiB and has 8
    // KiB. The piece must start below limit_, or the unsigned subtraction wraps around.
    std::uint32_t piece_length(std::size_t piece) const {
        const std::uint32_t start = std::uint32_t(piece) * result_.piece_bytes;
        return std::min(result_.piece_bytes, limit_ - start);
    }

    std::size_t pieces_below_limit() const {
        return (limit_ + result_.piece_bytes - 1) / result_.piece_bytes;
    }

    // Whole pieces that one image reads all 0xFF or all 0x00 and the other does not.
    void find_no_data_pieces() {
        std::uint64_t pieces = 0;
        for (std::size_t piece = 0; piece < pieces_below_limit(); ++piece) {
            if (result_.piece_differences[piece] == 0)
                continue;
            const std::uint32_t start = std::uint32_t(piece) * result_.piece_bytes;
            const std::uint32_t length = piece_length(piece);
            // A piece blank in both images counts for nothing here, even if one reads 0xFF and the
            // other 0x00, since neither then shows data the other missed.
            if (no_data(read_ + start, length) != no_data(other_ + start, length)) {
                excluded_[piece] = true;
                ++pieces;
            }
        }
        if (pieces == 0)
            return;
        Suspect suspect;
        suspect.kind = SuspectKind::NoData;
        // These lines select, enable or power the whole ROM, so losing one blanks a stretch of
        // data instead of flipping single bits.
        suspect.contact = console_ == Console::MD
                              ? joined_contacts(console_, {"/CE", "/OE", "+5V"})
                              : joined_contacts(console_, {"/CE", "/RD", "+5V"});
        suspect.count = pieces;
        // The share is taken of the pieces that differ, not of the whole ROM: 2 blank pieces among
        // 8 differing ones give 0.25. At least one piece differs here, so the divisor is not zero.
        std::uint64_t differing_pieces = 0;
        for (std::uint32_t count : result_.piece_differences)
            differing_pieces += count != 0;
        suspect.share = double(pieces) / double(differing_pieces);
        suspect.confidence = Confidence::High;
        result_.suspects.push_back(suspect);
    }

    // Compares bank i of image a with bank j of image b. A partial last bank equals nothing, which
    // keeps the compare from running past limit_.
    bool bank_equals(const std::uint8_t* a, std::size_t i, const std::uint8_t* b,
                     std::size_t j) const {
        const std::uint32_t bank = result_.piece_bytes;
        return piece_length(i) == bank && piece_length(j) == bank &&
               std::memcmp(a + i * bank, b + j * bank, bank) == 0;
    }

    // SMS: banks that read as another bank: every bank the same (the mapper write does not
    // arrive), or bank i as bank j where i and j differ in one bit (its data line at the
    // mapper write).
    void find_repeated_banks() {
        // Rounds down, so a partial last bank takes no part. With fewer than two whole banks there
        // is nothing to repeat.
        const std::size_t banks = limit_ / result_.piece_bytes;
        if (banks < 2)
            return;
        // Either image may be the one whose mapper writes were lost, so both are tried. Equal
        // banks in one image are evidence just when the other image has banks that differ; if both
        // repeat, the ROM's own content may do so.
        for (const std::uint8_t* image : {read_, other_}) {
            const std::uint8_t* alternate = image == read_ ? other_ : read_;
            bool all_same = true;
            for (std::size_t i = 1; i < banks && all_same; ++i)
                all_same = bank_equals(image, 0, image, i);
            bool alternate_same = true;
            for (std::size_t i = 1; i < banks && alternate_same; ++i)
                alternate_same = bank_equals(alternate, 0, alternate, i);
            if (all_same && !alternate_same) {
                for (std::size_t i = 0; i < banks; ++i)
                    excluded_[i] = true;
                // The images cannot tell these three lines apart, so each becomes a suspect of its
                // own, with no more than Medium confidence.
                for (const char* line : {"/WR", "A14", "/M0-7"}) {
                    Suspect suspect;
                    suspect.kind = SuspectKind::MapperWrite;
                    suspect.line = line;
                    suspect.contact = std::string(contact_of_line(console_, line));
                    suspect.count = banks;
                    suspect.share = 1.0;
                    suspect.confidence = Confidence::Medium;
                    result_.suspects.push_back(suspect);
                }
                // The whole banks are all explained by now, so a search for single bank bits would
                // have nothing left to look at.
                return;
            }
        }
        std::array<std::uint64_t, 8> banks_by_bit{};
        std::array<std::uint64_t, 8> rising{};
        // For each differing bank i, takes the first bank j where one image's bank i equals the
        // other image's bank j. Bank 5 reading as bank 1 gives 5 ^ 1 = 4, which is bit 2 and so D2
        // of the mapper write.
        for (std::size_t i = 0; i < banks; ++i) {
            if (excluded_[i] || result_.piece_differences[i] == 0)
                continue;
            for (std::size_t j = 0; j < banks; ++j) {
                // If bank j holds the same bytes as bank i in the other image, a match with j
                // would not show that a wrong bank was read.
                if (j == i || bank_equals(other_, i, other_, j))
                    continue;
                const bool read_shows_j = bank_equals(read_, i, other_, j);
                if (!read_shows_j && !bank_equals(other_, i, read_, j))
                    continue;
                // The bank counts as explained even when i and j differ in several bits and no
                // single line can be named for it.
                excluded_[i] = true;
                const std::size_t bits = i ^ j;
                // The AND is zero just for a power of two, which means one differing bit: 4 & 3 is
                // 0, while 5 ^ 2 = 7 gives 7 & 6 = 6 and names no line. The bound of 256 keeps the
                // bit index inside the eight counters.
                if ((bits & (bits - 1)) == 0 && bits < 256) {
                    unsigned bit = 0;
                    while ((std::size_t(1) << bit) != bits)
                        ++bit;
                    ++banks_by_bit[bit];
                    // The read's bank number has the bit set where the other's has not.
                    const bool read_bit = read_shows_j ? (j >> bit) & 1 : (i >> bit) & 1;
                    // Bank 1 reading as bank 5 in the first read has bit 2 set where it should be
                    // clear and counts as rising; bank 5 reading as bank 1 does not.
                    rising[bit] += read_bit ? 1 : 0;
                }
                break;
            }
        }
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (banks_by_bit[bit] == 0)
                continue;
            Suspect suspect;
            suspect.kind = SuspectKind::BankBit;
            suspect.line = data_line_name(bit);
            suspect.contact = std::string(contact_of_line(console_, suspect.line));
            suspect.count = banks_by_bit[bit];
            suspect.share = 1.0;
            suspect.direction = direction_of(rising[bit], banks_by_bit[bit]);
            suspect.confidence = Confidence::High;
            result_.suspects.push_back(suspect);
        }
    }

    // Drops the units of pieces already explained. One blank or repeated bank can hold thousands
    // of differing units, and their flips, spread over many bits, would drown the pattern of a
    // single bad line.
    void keep_units_of_open_pieces() {
        units_.erase(std::remove_if(
                         units_.begin(), units_.end(),
                         [&](std::uint32_t unit) { return excluded_[unit / result_.piece_bytes]; }),
                     units_.end());
    }

    // Flips per bit and direction: one bin that holds nearly all of them is a data line.
    void find_data_line() {
        // Each differing unit adds one flip per differing bit: 0x0012 against 0x0002 flips bit 4
        // alone, and rising, as the first read has it set. A kept unit differs in at least one
        // bit, so total is above zero as soon as there is one unit.
        const unsigned lines = data_lines(console_);
        std::array<std::uint64_t, 16> flips{};
        std::array<std::uint64_t, 16> rising{};
        std::uint64_t total = 0;
        for (std::uint32_t unit : units_) {
            const std::uint32_t now = unit_at(read_, unit);
            const std::uint32_t flipped = now ^ unit_at(other_, unit);
            for (unsigned bit = 0; bit < lines; ++bit) {
                if (!((flipped >> bit) & 1))
                    continue;
                ++flips[bit];
                rising[bit] += (now >> bit) & 1;
                ++total;
            }
        }
        const auto best = std::max_element(flips.begin(), flips.begin() + lines);
        const unsigned bit = unsigned(best - flips.begin());
        // The share is the leading bit's part of all flips: 90 of 100 give 0.9. Flips scattered
        // evenly over the lines leave no bit with a large share, and no line is named.
        const double share = double(*best) / double(total);
        if (*best < diagnosis::kDataLineFlips || share < diagnosis::kDataLineShare)
            return;
        Suspect suspect;
        suspect.kind = SuspectKind::DataLine;
        suspect.line = data_line_name(bit);
        suspect.contact = std::string(contact_of_line(console_, suspect.line));
        suspect.lane = data_line_lane(console_, bit);
        suspect.count = *best;
        suspect.share = share;
        suspect.direction = direction_of(rising[bit], *best);
        // High confidence needs both the share and the count, so a clear pattern made of few flips
        // stays at Medium.
        suspect.confidence = confidence_of(share >= diagnosis::kDataLineHighShare &&
                                           *best >= diagnosis::kDataLineHighFlips);
        result_.suspects.push_back(suspect);
    }

    // Units that read what the other image holds at offset XOR 2^n: address line An.
    void find_address_line() {
        std::array<std::uint64_t, 32> matches{};
        // top becomes the number of offset bits the range needs: a limit_ of 0x80000 gives 19, so
        // bits up to 18 are tried. The cap of 31 keeps the shift within 32 bits.
        unsigned top = lowest_address_bit(console_);
        while (top < 31 && (std::uint32_t(1) << top) < limit_)
            ++top;
        for (std::uint32_t unit : units_) {
            const std::uint32_t read_here = unit_at(read_, unit);
            const std::uint32_t other_here = unit_at(other_, unit);
            for (unsigned n = lowest_address_bit(console_); n < top; ++n) {
                // The partner is the unit that answers when the ROM sees address bit n inverted:
                // for unit 0x1234 and n = 4 it is 0x1224. A partner that would end past limit_ is
                // skipped.
                const std::uint32_t partner = unit ^ (std::uint32_t(1) << n);
                if (partner + unit_ > limit_)
                    continue;
                const std::uint32_t read_there = unit_at(read_, partner);
                const std::uint32_t other_there = unit_at(other_, partner);
                // Either image may be the one that read the wrong unit; a partner that holds
                // the same as the unit itself tells nothing.
                if ((read_here == other_there && other_here != other_there) ||
                    (other_here == read_there && read_here != read_there))
                    ++matches[n];
            }
        }
        // Starting from bit 0 does no harm on MD, where counting begins at bit 1: matches[0] stays
        // zero and cannot pass the threshold unless another bit has replaced it.
        unsigned best = 0;
        for (unsigned n = 1; n < top; ++n)
            best = matches[n] > matches[best] ? n : best;
        // The runner-up matters because repetitive data can match at several distances at once. A
        // leader that does not beat it by the factor kAddressLineLead names nothing.
        std::uint64_t next = 0;
        for (unsigned n = 0; n < top; ++n)
            next = n != best ? std::max(next, matches[n]) : next;
        // One unit can match at several bits, so the shares of different bits may add up to more
        // than 1.
        const double share = double(matches[best]) / double(units_.size());
        if (matches[best] < diagnosis::kAddressLineUnits || share < diagnosis::kAddressLineShare ||
            double(matches[best]) < diagnosis::kAddressLineLead * double(next))
            return;
        Suspect suspect;
        // From bit 14 on, an SMS offset is the bank number sent over the data lines, not an
        // address on the edge connector. Offset bit 16 therefore names D2, as a bank bit.
        if (console_ == Console::SMS && best >= kSmsBankBit) {
            suspect.kind = SuspectKind::BankBit;
            suspect.line = data_line_name(best - kSmsBankBit);
        } else {
            suspect.kind = SuspectKind::AddressLine;
            suspect.line = "A" + std::to_string(best);
        }
        suspect.contact = std::string(contact_of_line(console_, suspect.line));
        suspect.count = matches[best];
        suspect.share = share;
        suspect.confidence = confidence_of(share >= diagnosis::kAddressLineHighShare);
        result_.suspects.push_back(suspect);
    }

    // Share of sampled non-fill units in which data lines i and j read equal, for each pair.
    std::array<std::array<double, 16>, 16> equal_shares(const std::uint8_t* image) const {
        // Just the pairs with i < j are filled in; the rest stay zero. The result is a share for
        // each pair, so images can be compared even if different numbers of their units were
        // sampled.
        const unsigned lines = data_lines(console_);
        const std::uint32_t fill = console_ == Console::MD ? 0xFFFF : 0xFF;
        std::array<std::array<std::uint64_t, 16>, 16> equal{};
        std::uint64_t sampled = 0;
        const std::uint32_t units = limit_ / unit_;
        // Spreads the sample over the whole ROM instead of taking its start. A small image gets a
        // step of 1, and each of its units is looked at.
        const std::uint32_t step = std::max<std::uint32_t>(1, units / diagnosis::kBridgeSample);
        for (std::uint32_t index = 0; index < units; index += step) {
            const std::uint32_t offset = index * unit_;
            if (excluded_[offset / result_.piece_bytes])
                continue;
            const std::uint32_t value = unit_at(image, offset);
            // In a unit of all zeros or all ones every pair of lines reads equal, so long fills
            // would make unrelated lines look bridged.
            if (value == 0 || value == fill)
                continue;
            ++sampled;
            for (unsigned i = 0; i < lines; ++i) {
                const unsigned bit_i = (value >> i) & 1;
                for (unsigned j = i + 1; j < lines; ++j)
                    equal[i][j] += bit_i == ((value >> j) & 1);
            }
        }
        std::array<std::array<double, 16>, 16> shares{};
        for (unsigned i = 0; i < lines; ++i)
            for (unsigned j = i + 1; j < lines; ++j)
                shares[i][j] = sampled ? double(equal[i][j]) / double(sampled) : 0.0;
        return shares;
    }

    // Two lines that read equal in nearly every unit of one image and not of the other.
    void find_bridges() {
        const unsigned lines = data_lines(console_);
        const auto in_read = equal_shares(read_);
        const auto in_other = equal_shares(other_);
        for (unsigned i = 0; i < lines; ++i) {
            for (unsigned j = i + 1; j < lines; ++j) {
                // One image has to reach kBridgeShare while the other stays below it. Lines that
                // agree in both images may do so in the ROM's own data, so that says nothing about
                // a contact.
                const double bridged = std::max(in_read[i][j], in_other[i][j]);
                const double apart = std::min(in_read[i][j], in_other[i][j]);
                if (bridged < diagnosis::kBridgeShare || apart >= diagnosis::kBridgeShare)
                    continue;
                const std::uint32_t mask = (1u << i) | (1u << j);
                Suspect suspect;
                suspect.kind = SuspectKind::Bridge;
                suspect.line = data_line_name(i) + "+" + data_line_name(j);
                suspect.contact = std::string(contact_of_line(console_, data_line_name(i))) + "+" +
                                  std::string(contact_of_line(console_, data_line_name(j)));
                const std::string lane_i = data_line_lane(console_, i);
                // A lane is given just when both lines share it: D3 and D5 give "odd", while D7
                // and D8 lie in different bytes and leave it empty.
                suspect.lane = lane_i == data_line_lane(console_, j) ? lane_i : std::string();
                // Counts a differing unit once if either line flipped in it, even when both did.
                for (std::uint32_t unit : units_)
                    suspect.count += ((unit_at(read_, unit) ^ unit_at(other_, unit)) & mask) != 0;
                suspect.share = bridged;
                suspect.direction = FlipDirection::Both;
                suspect.confidence = confidence_of(bridged >= diagnosis::kBridgeHighShare);
                result_.suspects.push_back(suspect);
            }
        }
        // A bridge explains the flips of both its lines: a data line named beside it from
        // the same flips is dropped.
        const bool any_bridge =
            std::any_of(result_.suspects.begin(), result_.suspects.end(),
                        [](const Suspect& s) { return s.kind == SuspectKind::Bridge; });
        // This happens before the single-read check, so a stuck line found there cannot merge with
        // a dropped entry and is listed as a suspect of its own.
        if (any_bridge)
            result_.suspects.erase(
                std::remove_if(result_.suspects.begin(), result_.suspects.end(),
                               [](const Suspect& s) { return s.kind == SuspectKind::DataLine; }),
                result_.suspects.end());
    }

    // Each image alone: a stuck line reads the same wrong value in both reads.
    void add_single_read_suspects() {
        std::set<std::pair<int, std::string>> seen;
        for (const std::uint8_t* image : {read_, other_}) {
            // Both images are checked over their full size, and a stuck line is likely to turn up
            // in each. Kind and line together decide whether a finding is already listed.
            for (Suspect& suspect : check_single_read(console_, image, size_)) {
                const bool known = std::any_of(
                    result_.suspects.begin(), result_.suspects.end(), [&](const Suspect& s) {
                        return s.kind == suspect.kind && s.line == suspect.line;
                    });
                if (known || !seen.insert({int(suspect.kind), suspect.line}).second)
                    continue;
                // The flips already named this line: it is stuck, not intermittent.
                auto named = std::find_if(
                    result_.suspects.begin(), result_.suspects.end(), [&](const Suspect& s) {
                        return s.kind == SuspectKind::DataLine && s.line == suspect.line;
                    });
                // Converts the existing entry so that one line does not appear under two kinds.
                // Its count, share and confidence still come from the flips; the kind and
                // direction come from the single-read check.
                if (named != result_.suspects.end() && suspect.kind == SuspectKind::StuckData) {
                    named->kind = SuspectKind::StuckData;
                    named->direction = suspect.direction;
                    continue;
                }
                result_.suspects.push_back(std::move(suspect));
            }
        }
    }

    // A suspect of any kind but NoData outranks the rest, since it points at particular contacts.
    // Blank pieces alone lead to the seating advice, differences without a suspect to cleaning and
    // reseating, and no finding at all to None.
    DiagnosisAdvice advice() const {
        const bool named_line =
            std::any_of(result_.suspects.begin(), result_.suspects.end(),
                        [](const Suspect& s) { return s.kind != SuspectKind::NoData; });
        if (named_line)
            return DiagnosisAdvice::CleanNamedContacts;
        if (!result_.suspects.empty())
            return DiagnosisAdvice::CheckSeating;
        return result_.differing_bytes != 0 ? DiagnosisAdvice::CleanAndReseat
                                            : DiagnosisAdvice::None;
    }

    const Console console_;
    const std::uint8_t* const read_;
    const std::uint8_t* const other_;
    const std::uint32_t size_;
    const std::uint32_t unit_;
    const std::uint32_t limit_;         // the ROM's end: nothing past it is diagnosed
    std::vector<std::uint32_t> units_;  // offsets of the differing units below limit_
    std::vector<bool> excluded_;        // pieces explained whole (no data, another bank)
    Diagnosis result_;
};

}  // namespace

// Both images must hold size bytes and are borrowed for the call. Flip directions are told from
// read, so swapping the two turns rising into falling.
Diagnosis diagnose_reads(Console console, const std::uint8_t* read, const std::uint8_t* other,
                         std::uint32_t size) {
    return Diagnoser(console, read, other, size).run();
}

// The same image on both sides has no differences, so the comparing searches are skipped and the
// suspects come from the single-read check alone. With none found, the advice is None.
Diagnosis diagnose_image(Console console, const std::uint8_t* image, std::uint32_t size) {
    return Diagnoser(console, image, image, size).run();
}

}  // namespace kestrel
