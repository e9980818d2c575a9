#include <sys/mman.h>

#include "device/page_memory.h"

namespace kestrel {

namespace {

std::size_t mapped_length(std::size_t size) {
    return size ? size : 1;
}

}  // namespace

void* allocate_zeroed_pages(std::size_t size) {
    // MAP_POPULATE: the kernel maps every page in one call instead of one fault per page
    // on first touch.
    void* pages = mmap(nullptr, mapped_length(size), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void release_pages(void* pages, std::size_t size) {
    munmap(pages, mapped_length(size));
}

}  // namespace kestrel
