// Save file layouts: each one's bytes, and files taken back by their size and content, cut
// files as emulators write them included.

#include "operations/saves/save_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks saves whose file depends on a shape, that is, the save's size and the bus lanes it lies
// on. encode_save must write the right bytes for each layout and shape, and decode_save, given the
// same shape, must name the layout, fill up a file that was cut short, and refuse one that holds
// data past the save. The round trip at the end joins the two over the lanes and layouts. Most
// small cases share this shape, three bytes on the odd lane, whose bus view and doubled form are
// both six bytes long.
constexpr SaveShape kOdd3 = {3, SaveLanes::Odd};

// Grows the bytes to the given size with one fill value. A size below the head's length would cut
// it instead, so callers pass a larger one.
Bytes with_tail(Bytes head, std::size_t size, std::uint8_t fill) {
    head.resize(size, fill);
    return head;
}

TEST(SaveLayout, EncodesEachLayout) {
    const Bytes save = {0x12, 0x34, 0x56};
    EXPECT_EQ(encode_save(save, SaveLayout::Packed, kOdd3), save);
    EXPECT_EQ(encode_save(save, SaveLayout::OddBytes, kOdd3),
              (Bytes{0xFF, 0x12, 0xFF, 0x34, 0xFF, 0x56}));
    // On the even lane the data comes first in each pair and 0xFF second, the reverse of the odd
    // lane.
    EXPECT_EQ(encode_save(save, SaveLayout::OddBytes, {3, SaveLanes::Even}),
              (Bytes{0x12, 0xFF, 0x34, 0xFF, 0x56, 0xFF}));
    // A save on both lanes is the bus's bytes as they are.
    EXPECT_EQ(encode_save(save, SaveLayout::OddBytes, {3, SaveLanes::Both}), save);
    EXPECT_EQ(encode_save(save, SaveLayout::Doubled, kOdd3),
              (Bytes{0x12, 0x12, 0x34, 0x34, 0x56, 0x56}));
    EXPECT_EQ(encode_save(save, SaveLayout::DoubledPadded, kOdd3),
              with_tail({0x12, 0x12, 0x34, 0x34, 0x56, 0x56}, 64 * 1024, 0xFF));
    // A save of 64 KiB doubles past the padding: nothing is cut or added.
    EXPECT_EQ(
        encode_save(Bytes(64 * 1024, 7), SaveLayout::DoubledPadded, {64 * 1024, SaveLanes::Odd})
            .size(),
        128u * 1024);
    // SMS: the RAM, then 0xFF up to 32 KiB, whatever the layout asked.
    EXPECT_EQ(encode_save(save, SaveLayout::OddBytes, {3, SaveLanes::Sms}),
              with_tail(save, 32 * 1024, 0xFF));
    // An SMS save that already takes 32 KiB gets no fill.
    EXPECT_EQ(encode_save(Bytes(32 * 1024, 9), SaveLayout::Packed, {32 * 1024, SaveLanes::Sms}),
              Bytes(32 * 1024, 9));
}

TEST(SaveLayout, TakesFilesBackBySizeAndContent) {
    // Size alone does not settle the layout. Of the 64 KiB files for three bytes, the one starting
    // 0xFF, 1 is a bus view and the one starting 1, 1 is doubled and padded. Past the save, 0x00
    // is accepted as blank just as 0xFF is.
    const struct {
        const char* name;
        Bytes file;
        SaveShape shape;
        std::optional<SaveLayout> layout;  // none: refused
        Bytes save;                        // what it reads as
        // Counts the bytes missing from the file, not from the save: "doubled, cut" has 4 of 6
        // bytes, so 2 are filled although only one save byte becomes 0xFF. In the even lane case
        // the one missing byte is fill anyway, so the save is complete. For SMS the count goes up
        // to the RAM's size, not to 32 KiB: 8192 - 3 = 8189.
        std::uint32_t filled;
        // In "data past the save" the four bytes after the first six are 0xFF, 4, 0xFF, 5, so 2
        // are lost. The refused files that are empty, or too long but all 0xFF, lose 0.
        std::uint64_t lost;  // a refusal's bytes past the save that are not fill
    } cases[] = {
        {"packed", {1, 2, 3}, kOdd3, SaveLayout::Packed, {1, 2, 3}, 0, 0},
        {"packed, cut", {1, 2}, kOdd3, SaveLayout::Packed, {1, 2, 0xFF}, 1, 0},
        {"pairs equal: doubled", {1, 1, 2, 2, 3, 3}, kOdd3, SaveLayout::Doubled, {1, 2, 3}, 0, 0},
        {"doubled, cut", {1, 1, 2, 2}, kOdd3, SaveLayout::Doubled, {1, 2, 0xFF}, 2, 0},
        {"bus view", {0xFF, 1, 0xFF, 2, 0xFF, 3}, kOdd3, SaveLayout::OddBytes, {1, 2, 3}, 0, 0},
        {"bus view, even bytes zero",
         {0, 1, 0, 2, 0, 3},
         kOdd3,
         SaveLayout::OddBytes,
         {1, 2, 3},
         0,
         0},
        {"bus view, cut after the last byte not 0xFF",
         {0xFF, 1, 0xFF, 2},
         kOdd3,
         SaveLayout::OddBytes,
         {1, 2, 0xFF},
         2,
         0},
        {"bus view, cut inside a word",
         {0xFF, 1, 0xFF, 2, 0xFF},
         kOdd3,
         SaveLayout::OddBytes,
         {1, 2, 0xFF},
         1,
         0},
        {"bus view, even lane",
         {1, 0xFF, 2, 0xFF, 3},
         {3, SaveLanes::Even},
         SaveLayout::OddBytes,
         {1, 2, 3},
         1,
         0},
        {"bus view, 64 KiB window",
         with_tail({0xFF, 1, 0xFF, 2, 0xFF, 3}, 64 * 1024, 0xFF),
         kOdd3,
         SaveLayout::OddBytes,
         {1, 2, 3},
         0,
         0},
        {"padded",
         with_tail({1, 1, 2, 2, 3, 3}, 64 * 1024, 0xFF),
         kOdd3,
         SaveLayout::DoubledPadded,
         {1, 2, 3},
         0,
         0},
        {"bus view of a bigger save, blank past this one",
         with_tail({0xFF, 1, 0xFF, 2, 0xFF, 3}, 10, 0x00),
         kOdd3,
         SaveLayout::OddBytes,
         {1, 2, 3},
         0,
         0},
        {"data past the save",
         {0xFF, 1, 0xFF, 2, 0xFF, 3, 0xFF, 4, 0xFF, 5},
         kOdd3,
         std::nullopt,
         {},
         0,
         2},
        {"64 KiB with data at its end",
         [] {
             // The size fits both 64 KiB layouts and the start looks like a bus view; only the
             // very last byte is data. It is found only if the file is checked to its end, and it
             // makes the one lost byte.
             Bytes file = with_tail({0xFF, 1}, 64 * 1024, 0xFF);
             file.back() = 0x42;
             return file;
         }(),
         kOdd3,
         std::nullopt,
         {},
         0,
         1},
        {"past 64 KiB", Bytes(64 * 1024 + 2, 0xFF), kOdd3, std::nullopt, {}, 0, 0},
        {"empty", {}, kOdd3, std::nullopt, {}, 0, 0},
        {"64 KiB for 64 KiB is packed",
         Bytes(64 * 1024, 5),
         {64 * 1024, SaveLanes::Odd},
         SaveLayout::Packed,
         Bytes(64 * 1024, 5),
         0,
         0},
        {"both lanes, the 64 KiB window",
         with_tail({1, 2, 3, 4}, 64 * 1024, 0xFF),
         {4, SaveLanes::Both},
         SaveLayout::OddBytes,
         {1, 2, 3, 4},
         0,
         0},
        {"both lanes, doubled",
         {1, 1, 2, 2, 3, 3, 4, 4},
         {4, SaveLanes::Both},
         SaveLayout::Doubled,
         {1, 2, 3, 4},
         0,
         0},
        {"both lanes, data past the save",
         {1, 2, 3, 4, 5, 0xFF, 7},
         {4, SaveLanes::Both},
         std::nullopt,
         {},
         0,
         2},
        {"SMS 32 KiB on 8 KiB",
         with_tail({1, 2, 3}, 32 * 1024, 0xFF),
         {8192, SaveLanes::Sms},
         SaveLayout::Packed,
         with_tail({1, 2, 3}, 8192, 0xFF),
         0,
         0},
        {"SMS cut",
         {1, 2, 3},
         {8192, SaveLanes::Sms},
         SaveLayout::Packed,
         with_tail({1, 2, 3}, 8192, 0xFF),
         8189,
         0},
        {"SMS data past the RAM",
         with_tail(Bytes(8192, 1), 16 * 1024, 7),
         {8192, SaveLanes::Sms},
         std::nullopt,
         {},
         0,
         8192},
        {"SMS past 32 KiB",
         Bytes(32 * 1024 + 1, 0xFF),
         {8192, SaveLanes::Sms},
         std::nullopt,
         {},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SaveFileReading reading = decode_save(c.file, c.shape);
        // Stops at a mismatch, because the checks below dereference both the reading's save and
        // the expected layout.
        ASSERT_EQ(reading.save.has_value(), c.layout.has_value());
        // Compared before refused cases are left, since the count matters for them; an accepted
        // file must have lost nothing.
        EXPECT_EQ(reading.lost, c.lost);
        if (!reading.save)
            continue;
        EXPECT_EQ(reading.save->layout, *c.layout);
        EXPECT_EQ(reading.save->bytes, c.save);
        EXPECT_EQ(reading.save->filled, c.filled);
    }
}

TEST(SaveLayout, EveryLayoutReadsBackAsItWasWritten) {
    Bytes save(8 * 1024);
    // Gives 7, 38, 69 and so on, modulo 256, so that neighbouring bytes differ and a swapped,
    // dropped or repeated byte shows up in the comparison.
    for (std::size_t i = 0; i < save.size(); ++i)
        save[i] = static_cast<std::uint8_t>(i * 31 + 7);
    // Four kinds of lanes with four layouts make 16 round trips, including pairs where the layout
    // asked for makes no difference to the file.
    for (SaveLanes lanes : {SaveLanes::Odd, SaveLanes::Even, SaveLanes::Both, SaveLanes::Sms}) {
        for (SaveLayout layout : {SaveLayout::Packed, SaveLayout::OddBytes, SaveLayout::Doubled,
                                  SaveLayout::DoubledPadded}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(lanes)) + " " +
                         std::to_string(static_cast<int>(layout)));
            const SaveShape shape = {8 * 1024, lanes};
            // Both directions get the same shape, as the file itself does not record the save's
            // size or lanes.
            const SaveFileReading reading = decode_save(encode_save(save, layout, shape), shape);
            ASSERT_TRUE(reading.save);
            // The layout read back is not compared, because the file cannot always tell it: on
            // both lanes OddBytes writes the same bytes as Packed, and an SMS save is written
            // alike whatever layout was asked.
            EXPECT_EQ(reading.save->bytes, save);
            // A file that encode_save wrote is complete, so nothing may be counted as filled, even
            // where it carries 0xFF padding.
            EXPECT_EQ(reading.save->filled, 0u);
        }
    }
}

}  // namespace
}  // namespace kestrel
