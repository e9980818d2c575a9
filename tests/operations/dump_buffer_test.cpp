// The image buffer the dump jobs read into. begin_dump hands it over by moving it, so a move
// must keep the bytes and leave the source owning nothing (no double release).
#include "operations/dump_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace kestrel {
namespace {

TEST(DumpBuffer, MovedBufferKeepsItsBytesAndTheSourceLetsGo) {
    DumpBuffer first(131072);
    ASSERT_TRUE(first.valid());
    EXPECT_EQ(first.size(), 131072u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first.data()) % kDumpBufferAlignment, 0u);
    first.data()[131071] = 0x5A;
    DumpBuffer second(std::move(first));
    EXPECT_FALSE(first.valid());
    ASSERT_TRUE(second.valid());
    EXPECT_EQ(second.size(), 131072u);
    EXPECT_EQ(second.data()[131071], 0x5A);
}

TEST(DumpBuffer, MemoryThatCannotBeHadLeavesItInvalid) {
    EXPECT_FALSE(DumpBuffer(SIZE_MAX / 2).valid());
}

}  // namespace
}  // namespace kestrel
