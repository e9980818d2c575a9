// The contact diagnosis on a table of faults laid into one synthetic MD image (1 MiB, header
// and checksum right) and one SMS image (256 KiB). These fixtures set the thresholds of
// operations/diagnosis/diagnosis_thresholds.h.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cartridge/md_checksum.h"
#include "operations/diagnosis/contact_diagnosis.h"
#include "operations/diagnosis/single_read_check.h"
#include "tests/cartridge/header_fixtures.h"

namespace kestrel {
namespace {

using Image = std::vector<std::uint8_t>;

constexpr std::uint32_t kMdSize = 1u << 20;
constexpr std::uint32_t kSmsSize = 256u << 10;
constexpr std::uint32_t kBank = 16u << 10;

// The image stays 1 MiB whatever rom_size is, which must not exceed that. For 0x80000 the header's
// last address becomes 0x7FFFF and the upper half is filled with 0xFF. The checksum is written
// last, over the first rom_size bytes only.
Image md_fixture(std::uint32_t rom_size = kMdSize) {
    Image image = test::md_image(kMdSize);
    test::put_be32(image, 0x1A4, rom_size - 1);
    std::fill(image.begin() + rom_size, image.end(), 0xFF);
    test::put_be16(image, 0x18E, md_checksum(image.data(), rom_size));
    return image;
}

Image sms_fixture() {
    return test::sms_image(kSmsSize, 0x7FF0, 0x0);
}

// Word w of an MD image with `change` applied to its value (D15 high, D0 low).
void change_word(Image& image, std::uint32_t word,
                 const std::function<std::uint16_t(std::uint16_t)>& change) {
    // Words are stored high byte first, so word 3 takes its D15 to D8 from byte 6 and its D7 to D0
    // from byte 7. This is why D11 belongs to the even lane and D3 to the odd one.
    const std::uint32_t at = word * 2;
    const std::uint16_t value = change(std::uint16_t(image[at] << 8 | image[at + 1]));
    image[at] = std::uint8_t(value >> 8);
    image[at + 1] = std::uint8_t(value);
}

// Each unit with probability `p`, from a seeded generator.
template <class Each>
void sometimes(std::uint32_t units, double p, std::uint32_t seed, Each each) {
    // The fixed seed makes a fixture repeatable, and a different seed picks different units. A
    // probability of 1.0 hits each unit, which is how a stuck line is made.
    std::mt19937 random(seed);
    std::bernoulli_distribution chance(p);
    for (std::uint32_t unit = 0; unit < units; ++unit)
        if (chance(random))
            each(unit);
}

// The fault only ever sets the bit, so a hit on a word that already has it changes nothing. At
// 0.01 about 5243 of the 524288 words are hit, and fewer than that may differ.
void dirty_md_data_line(Image& image, unsigned line, double p, std::uint32_t seed) {
    sometimes(kMdSize / 2, p, seed, [&](std::uint32_t word) {
        change_word(image, word, [&](std::uint16_t v) { return std::uint16_t(v | 1u << line); });
    });
}

// The expected suspect: kind, line, contact, lane, direction (confidence High unless said).
struct Expected {
    SuspectKind kind;
    std::string line;
    std::string contact;
    std::string lane;
    FlipDirection direction;
    // Only the SMS fixture with identical banks overrides this, with Medium for its three
    // suspects.
    Confidence confidence = Confidence::High;
};

struct Fixture {
    // Also becomes the test's name once other characters are replaced by underscores, so two names
    // must still differ after that.
    const char* name;
    Console console;
    // Makes the read and the other image (a second read or the known-good image) from the
    // fixture image; `other` empty means the read is diagnosed alone.
    std::function<void(Image& read, Image& other)> make;
    // Suspects are matched by position, so their order is part of the expectation.
    std::vector<Expected> named;  // empty: nothing named
    DiagnosisAdvice advice;
};

const std::vector<Fixture>& fixtures() {
    // Built on the first call, so it does not depend on the order in which static objects of other
    // source files are initialised.
    static const std::vector<Fixture> table = {
        {"D3 intermittent in both reads (odd lane)",
         Console::MD,
         [](Image& read, Image& other) {
             // The two seeds hit different words. A hit in this read alone looks like a rise and a
             // hit in the other alone like a fall, hence the direction Both.
             dirty_md_data_line(read, 3, 0.01, 1);
             dirty_md_data_line(other, 3, 0.01, 2);
         },
         {{SuspectKind::DataLine, "D3", "A29", "odd", FlipDirection::Both}},
         DiagnosisAdvice::CleanNamedContacts},
        {"D11 intermittent against the good image (even lane)",
         Console::MD,
         [](Image& read, Image&) { dirty_md_data_line(read, 11, 0.01, 3); },
         {{SuspectKind::DataLine, "D11", "A30", "even", FlipDirection::Rising}},
         DiagnosisAdvice::CleanNamedContacts},
        {"D11 stuck at 1 against the good image",
         Console::MD,
         [](Image& read, Image&) { dirty_md_data_line(read, 11, 1.0, 4); },
         {{SuspectKind::StuckData, "D11", "A30", "even", FlipDirection::StuckAt1}},
         DiagnosisAdvice::CleanNamedContacts},
        {"D11 stuck at 1, the read alone",
         Console::MD,
         [](Image& read, Image& other) {
             // Sets D11 in all words. Emptying the other image then sends the read to
             // diagnose_image, which must find the fault without a reference.
             dirty_md_data_line(read, 11, 1.0, 4);
             other.clear();
         },
         {{SuspectKind::StuckData, "D11", "A30", "even", FlipDirection::StuckAt1}},
         DiagnosisAdvice::CleanNamedContacts},
        {"A9 intermittent (reads 1)",
         Console::MD,
         [](Image& read, Image&) {
             const Image good = read;
             // Reads from the untouched copy, so no word is built from one already altered. The OR
             // forces A9 to 1: byte 0x400 gets the contents of 0x600, while 0x600 reads itself and
             // shows no error.
             sometimes(kMdSize / 2, 0.02, 5, [&](std::uint32_t word) {
                 const std::uint32_t from = (word * 2) | (1u << 9);
                 read[word * 2] = good[from];
                 read[word * 2 + 1] = good[from + 1];
             });
         },
         {{SuspectKind::AddressLine, "A9", "B4", "", FlipDirection::Both}},
         DiagnosisAdvice::CleanNamedContacts},
        {"A17 mirrored in 1 % of words",
         Console::MD,
         [](Image& read, Image&) {
             const Image good = read;
             sometimes(kMdSize / 2, 0.01, 6, [&](std::uint32_t word) {
                 // The XOR swaps in both directions: address 0 gets the word at 0x20000 and
                 // 0x20000 the one at 0. Flipping bit 17 cannot leave the 1 MiB image.
                 const std::uint32_t from = (word * 2) ^ (1u << 17);
                 read[word * 2] = good[from];
                 read[word * 2 + 1] = good[from + 1];
             });
         },
         {{SuspectKind::AddressLine, "A17", "A16", "", FlipDirection::Both}},
         DiagnosisAdvice::CleanNamedContacts},
        {"D0 and D8 bridged",
         Console::MD,
         [](Image& read, Image&) {
             for (std::uint32_t word = 0; word < kMdSize / 2; ++word)
                 change_word(read, word, [](std::uint16_t v) {
                     // Both lines take the AND of their two bits, so a low wins: 0x0100 becomes
                     // 0x0000, while 0x0101 stays. Only words in which the two bits differ are
                     // changed.
                     const std::uint16_t both = (v & 1) & (v >> 8 & 1);
                     return std::uint16_t((v & ~0x0101u) | both | both << 8);
                 });
         },
         {{SuspectKind::Bridge, "D0+D8", "A20+A21", "", FlipDirection::Both}},
         DiagnosisAdvice::CleanNamedContacts},
        {"all 0xFF",
         Console::MD,
         [](Image& read, Image&) { std::fill(read.begin(), read.end(), 0xFF); },
         {{SuspectKind::NoData, "", "B17 B16 A2", "", FlipDirection::Both}},
         DiagnosisAdvice::CheckSeating},
        {"SMS D2 intermittent",
         Console::SMS,
         [](Image& read, Image&) {
             // The unit is a byte here, not a word, because the SMS has an eight-bit data bus.
             sometimes(kSmsSize, 0.02, 7, [&](std::uint32_t at) { read[at] |= 1u << 2; });
         },
         {{SuspectKind::DataLine, "D2", "22", "", FlipDirection::Rising}},
         DiagnosisAdvice::CleanNamedContacts},
        {"SMS bank 5 read as bank 7",
         Console::SMS,
         [](Image& read, Image&) {
             // Bank 5 is binary 101 and bank 7 is 111, so the one bit that differs is bit 1 of the
             // bank number, rising from 0 to 1. That is why D1 is named.
             std::copy(read.begin() + 7 * kBank, read.begin() + 8 * kBank,
                       read.begin() + 5 * kBank);
         },
         {{SuspectKind::BankBit, "D1", "23", "", FlipDirection::Rising}},
         DiagnosisAdvice::CleanNamedContacts},
        {"SMS every bank the same",
         Console::SMS,
         [](Image& read, Image&) {
             for (std::uint32_t bank = 0; bank < kSmsSize / kBank; ++bank)
                 std::copy(read.begin() + kBank, read.begin() + 2 * kBank,
                           read.begin() + bank * kBank);
         },
         {{SuspectKind::MapperWrite, "/WR", "2", "", FlipDirection::Both, Confidence::Medium},
          {SuspectKind::MapperWrite, "A14", "6", "", FlipDirection::Both, Confidence::Medium},
          {SuspectKind::MapperWrite, "/M0-7", "11", "", FlipDirection::Both, Confidence::Medium}},
         DiagnosisAdvice::CleanNamedContacts},
        {"20 random multi-bit byte errors",
         Console::MD,
         [](Image& read, Image&) {
             std::mt19937 random(8);
             for (int i = 0; i < 20; ++i)
                 read[random() % kMdSize] ^= std::uint8_t(0x11 | random() % 256);
         },
         {},
         DiagnosisAdvice::CleanAndReseat},
        {"random bytes past the ROM's end only",
         Console::MD,
         [](Image& read, Image& other) {
             // Replaces both images with a 512 KiB ROM padded with 0xFF, then disturbs only the
             // padding at steps of 1 to 64 bytes. Differences there must not name a contact.
             read = other = md_fixture(kMdSize / 2);
             std::mt19937 random(9);
             for (std::uint32_t at = kMdSize / 2; at < kMdSize; at += 1 + random() % 64)
                 read[at] = std::uint8_t(random());
         },
         {},
         DiagnosisAdvice::CleanAndReseat},
        {"three scattered errors",
         Console::MD,
         [](Image& read, Image&) {
             // The three addresses are odd and the mask is bit 3, so all the errors lie on D3.
             // Three of them are still too few to name the line.
             read[0x1001] ^= 0x08;
             read[0x40001] ^= 0x08;
             read[0x80001] ^= 0x08;
         },
         {},
         DiagnosisAdvice::CleanAndReseat},
        {"two reads that agree", Console::MD, [](Image&, Image&) {}, {}, DiagnosisAdvice::None},
        {"A17 dead, the read alone",
         Console::MD,
         [](Image& read, Image& other) {
             // Clearing bit 17 makes 0x20000 read as 0 and 0x60000 as 0x40000, so each upper 128
             // KiB block repeats the one below it. The other image serves as the intact source
             // until it is emptied, leaving the read to be judged alone.
             for (std::uint32_t at = 0; at < kMdSize; ++at)
                 read[at] = other[at & ~(1u << 17)];
             other.clear();
         },
         {{SuspectKind::DeadAddress, "A17", "A16", "", FlipDirection::Stuck}},
         DiagnosisAdvice::CleanNamedContacts},
    };
    return table;
}

class ContactDiagnosis : public testing::TestWithParam<Fixture> {};

TEST_P(ContactDiagnosis, NamesWhatTheNumbersCarry) {
    const Fixture& fixture = GetParam();
    Image read = fixture.console == Console::MD ? md_fixture() : sms_fixture();
    // Starts as an exact copy, so a fixture that alters only the read is compared with the good
    // image.
    Image other = read;
    fixture.make(read, other);
    // Taken after make has run, because a fixture may replace both images.
    const std::uint32_t size = std::uint32_t(read.size());
    const Diagnosis diagnosis =
        other.empty() ? diagnose_image(fixture.console, read.data(), size)
                      : diagnose_reads(fixture.console, read.data(), other.data(), size);
    // Must stop the test on a mismatch, since the loop below indexes the suspects by the expected
    // count.
    ASSERT_EQ(diagnosis.suspects.size(), fixture.named.size());
    for (std::size_t i = 0; i < fixture.named.size(); ++i) {
        const Suspect& got = diagnosis.suspects[i];
        const Expected& want = fixture.named[i];
        SCOPED_TRACE(want.line);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.line, want.line);
        EXPECT_EQ(got.contact, want.contact);
        EXPECT_EQ(got.lane, want.lane);
        EXPECT_EQ(got.direction, want.direction);
        EXPECT_EQ(got.confidence, want.confidence);
        EXPECT_GT(got.count, 0u);
        EXPECT_GT(got.share, 0.0);
        EXPECT_LE(got.share, 1.0);
    }
    EXPECT_EQ(diagnosis.advice, fixture.advice);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ContactDiagnosis, testing::ValuesIn(fixtures()),
                         [](const testing::TestParamInfo<Fixture>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name, so "all 0xFF" becomes "all_0xFF".
                             std::string name;
                             for (char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(ContactDiagnosisCounts, CountsDifferingBytesUnitsAndPieces) {
    Image read = md_fixture();
    const Image other = read;
    // The three bytes fall in three separate words. Eight pieces over 1 MiB are 128 KiB each, so
    // 0x20001 and 0x20003 lie in piece 1 and 0x60000 in piece 3.
    read[0x20001] ^= 0x08;
    read[0x20003] ^= 0x08;
    read[0x60000] ^= 0x80;
    const Diagnosis diagnosis = diagnose_reads(Console::MD, read.data(), other.data(), kMdSize);
    EXPECT_EQ(diagnosis.differing_bytes, 3u);
    EXPECT_EQ(diagnosis.differing_units, 3u);
    ASSERT_TRUE(diagnosis.first_difference);
    EXPECT_EQ(*diagnosis.first_difference, 0x20001u);
    ASSERT_EQ(diagnosis.piece_differences.size(), 8u);
    EXPECT_EQ(diagnosis.piece_differences[1], 2u);
    EXPECT_EQ(diagnosis.piece_differences[3], 1u);
    EXPECT_EQ(diagnosis.piece_differences[0], 0u);
}

TEST(ContactDiagnosisCounts, LeavesOutDifferencesPastTheRomsEnd) {
    Image other = md_fixture(kMdSize / 2);
    Image read = other;
    // The ROM ends at 0x80000 and this byte was 0xFF padding. It still counts in differing_bytes,
    // and the second figure records that it lies past the end.
    read[kMdSize - 1] = 0;
    const Diagnosis diagnosis = diagnose_reads(Console::MD, read.data(), other.data(), kMdSize);
    EXPECT_EQ(diagnosis.differing_bytes, 1u);
    EXPECT_EQ(diagnosis.differing_past_rom_end, 1u);
}

TEST(SingleReadCheck, AStuckLineIsNotVouchedForByTheSecondRead) {
    Image image = md_fixture();
    // Checks the intact image first, so the refusal below can be put down to the stuck line alone.
    EXPECT_TRUE(second_read_can_vouch(check_single_read(Console::MD, image.data(), kMdSize)));
    dirty_md_data_line(image, 5, 1.0, 1);
    const std::vector<Suspect> suspects = check_single_read(Console::MD, image.data(), kMdSize);
    ASSERT_EQ(suspects.size(), 1u);
    EXPECT_EQ(suspects[0].line, "D5");
    // A stuck line gives the same wrong bits on each read, so two reads that agree prove nothing
    // about it.
    EXPECT_FALSE(second_read_can_vouch(suspects));
}

TEST(SingleReadCheck, ASmallerRomMirroredInTheTopHalfIsNoDeadLine) {
    // No header: the image's top half repeating its bottom half is a ROM half the dump's size.
    Image image = test::patterned_bytes(kMdSize / 2);
    image.insert(image.end(), image.begin(), image.end());
    // The mirrored halves match what a dead A19 would give, with 0x80000 reading as 0, yet no
    // suspect may be named.
    EXPECT_TRUE(check_single_read(Console::MD, image.data(), kMdSize).empty());
}

}  // namespace
}  // namespace kestrel
