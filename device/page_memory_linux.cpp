#include <sys/mman.h>

#include <cstdint>

#include "device/page_memory.h"

namespace kestrel {

namespace {

// The size of a transparent huge page on x86-64 and most other Linux targets.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// What is mapped for `size` bytes: an image of a huge page or more gets whole huge pages, as
// its tail in 4 KiB pages would cost as much to map as all the huge pages before it (the
// last 1 MiB of a 5 MiB image: 0.6 of 1.3 ms); anything else at least one byte.
std::size_t mapped_length(std::size_t size) {
    if (size >= kHugePage)
        return (size + kHugePage - 1) / kHugePage * kHugePage;
    return size ? size : 1;
}

// Less than a huge page: 4 KiB pages, all mapped in one call instead of one fault per page
// on first touch.
void* map_small(std::size_t length) {
    void* pages = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

// Whole huge pages: starts on a huge-page boundary and asks for huge pages, so that a 5 MiB
// image costs three faults and zeroings of 2 MiB instead of 1280 of 4 KiB (about 0.7 ms
// against 3.8 ms in a new process on the development VM, and a fifth of the time to unmap).
// Where the system gives no huge pages, the advice is ignored and the pages are the usual
// ones.
void* map_huge(std::size_t length) {
    // Room to slide the start onto a boundary; the slack on either side goes back at once.
    const std::size_t reserved = length + kHugePage;
    void* raw = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t end = start + reserved;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));

    void* pages = reinterpret_cast<void*>(aligned);
    madvise(pages, length, MADV_HUGEPAGE);
    // Maps every page now, as MAP_POPULATE does (which would come before the advice). A
    // kernel older than 5.14 refuses it; the pages are then mapped as the reads touch them.
    madvise(pages, length, MADV_POPULATE_WRITE);
    return pages;
}

}  // namespace

void* allocate_zeroed_pages(std::size_t size) {
    // No image comes near this; refusing it keeps the rounding above from overflowing.
    if (size > SIZE_MAX / 2)
        return nullptr;
    const std::size_t length = mapped_length(size);
    return size >= kHugePage ? map_huge(length) : map_small(length);
}

void release_pages(void* pages, std::size_t size) {
    munmap(pages, mapped_length(size));
}

}  // namespace kestrel
