// Memory for whole images: zeroed (a failed read leaves zeros, never stale bytes), aligned
// for cache-bypassing reads, and refused rather than thrown when it cannot be had.
#include "device/page_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace kestrel {
namespace {

TEST(PageMemory, IsZeroedPageAlignedAndWritableForTheSizesJobsAsk) {
    // An identify key window, an odd size, one MD piece and the largest MD image.
    for (std::size_t size :
         {std::size_t{8192}, std::size_t{4097}, std::size_t{131072}, std::size_t{5242880}}) {
        auto* bytes = static_cast<std::uint8_t*>(allocate_zeroed_pages(size));
        ASSERT_NE(bytes, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % 4096, 0u) << size;
        EXPECT_TRUE(std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b == 0; }))
            << size;
        std::fill(bytes, bytes + size, std::uint8_t{0xA5});
        EXPECT_EQ(bytes[size - 1], 0xA5);
        release_pages(bytes, size);
    }
}

TEST(PageMemory, EmptyRequestGetsAPage) {
    auto* bytes = static_cast<std::uint8_t*>(allocate_zeroed_pages(0));
    ASSERT_NE(bytes, nullptr);
    bytes[4095] = 1;
    release_pages(bytes, 0);
}

TEST(PageMemory, ImpossibleSizeIsRefused) {
    EXPECT_EQ(allocate_zeroed_pages(SIZE_MAX / 2), nullptr);
}

}  // namespace
}  // namespace kestrel
