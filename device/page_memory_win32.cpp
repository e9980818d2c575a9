#include <windows.h>

#include "device/page_memory.h"

namespace kestrel {

void* allocate_zeroed_pages(std::size_t size) {
    // Committed pages read as zero; the allocation is aligned to 64 KiB.
    return VirtualAlloc(nullptr, size ? size : 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void release_pages(void* pages, std::size_t) {
    VirtualFree(pages, 0, MEM_RELEASE);
}

}  // namespace kestrel
