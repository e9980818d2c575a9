// Memory for whole images: zeroed (a failed read leaves zeros, never stale bytes), aligned
// for cache-bypassing reads, and refused rather than thrown when it cannot be had.
#include "device/page_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace kestrel {
namespace {

TEST(PageMemory, IsZeroedPageAlignedAndWritableForTheSizesJobsAsk) {
    // An identify key window, an odd size, one MD piece, the largest MD image, and sizes
    // about the 2 MiB from which an image is laid on huge pages.
    for (std::size_t size :
         {std::size_t{8192}, std::size_t{4097}, std::size_t{131072}, std::size_t{5242880},
          std::size_t{2097152} - 1, std::size_t{2097152}, std::size_t{2097152} + 4097}) {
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

#ifndef _WIN32
// Every page of an image goes back with it, whichever way it was laid out; a dump that left
// part of its image mapped would grow the process by that much every time. An image of 2 MiB
// or more is mapped in whole huge pages, so its mapping reaches to the next 2 MiB.
TEST(PageMemory, ReleaseGivesBackEveryPage) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    for (std::size_t size : {std::size_t{131072}, std::size_t{5242880}, std::size_t{2101249}}) {
        auto* bytes = static_cast<std::uint8_t*>(allocate_zeroed_pages(size));
        ASSERT_NE(bytes, nullptr) << size;
        const std::size_t extent = size < kHuge ? size : (size + kHuge - 1) / kHuge * kHuge;
        release_pages(bytes, size);
        // mincore fails with ENOMEM on a page that is not mapped.
        std::size_t still_mapped = 0;
        unsigned char resident = 0;
        for (std::size_t offset = 0; offset < extent; offset += 4096)
            if (mincore(bytes + offset, 1, &resident) == 0 || errno != ENOMEM)
                ++still_mapped;
        EXPECT_EQ(still_mapped, 0u) << size;
    }
}
#endif

TEST(PageMemory, EmptyRequestGetsAPage) {
    auto* bytes = static_cast<std::uint8_t*>(allocate_zeroed_pages(0));
    ASSERT_NE(bytes, nullptr);
    bytes[4095] = 1;
    release_pages(bytes, 0);
}

TEST(PageMemory, ImpossibleSizeIsRefused) {
    EXPECT_EQ(allocate_zeroed_pages(SIZE_MAX / 2), nullptr);
    EXPECT_EQ(allocate_zeroed_pages(SIZE_MAX - 4096), nullptr);
}

}  // namespace
}  // namespace kestrel
