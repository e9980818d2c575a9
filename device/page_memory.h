#pragma once
// Whole pages of zeroed memory straight from the operating system, mapped in up front: the
// images that cache-bypassing reads fill.

#include <cstddef>

namespace kestrel {

// Page-aligned, zero-filled memory of at least `size` bytes (at least one page), with its
// pages already mapped in where the system can do that: filling it then costs no page
// faults, which on some virtual machines cost more than the device reads themselves.
// nullptr when it cannot be had.
void* allocate_zeroed_pages(std::size_t size);

// Gives back memory from allocate_zeroed_pages, with the size it was asked for.
void release_pages(void* pages, std::size_t size);

}  // namespace kestrel
