#pragma once
// The four hashes of an image that DATs list and ROM managers match on: CRC-32, MD5, SHA-1
// and SHA-256, computed in one pass as the image's pieces arrive.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kestrel {

// An image's hashes; the digests in lower-case hexadecimal, as DATs write them.
struct ImageHashes {
    std::uint32_t crc32 = 0;
    std::string md5;
    std::string sha1;
    std::string sha256;
};

// Takes an image's bytes in order, in pieces of any size, and gives its hashes at the end.
// The hashing runs on two threads of its own, so that update() returns at once and whoever
// reads the image never waits for it: MD5, which no processor instruction speeds up, alone
// on one; CRC-32, SHA-1 and SHA-256 (on the processor's SHA instructions where it has them)
// on the other. Both run behind the process's other threads (run_behind_other_threads), so
// that on busy processors the reads go first. The bytes given must stay as they are until
// finish(), or until the hasher is gone. Without threads to be had, the hashing runs on the
// caller's.
class ImageHasher {
  public:
    ImageHasher();
    // Drops the bytes not hashed yet (a dump given up): waits only for the piece at work.
    ~ImageHasher();
    ImageHasher(const ImageHasher&) = delete;
    ImageHasher& operator=(const ImageHasher&) = delete;

    // The next bytes of the image; they stay as they are until finish().
    void update(const void* data, std::size_t length);

    // Waits until every byte given is hashed, and gives the hashes; the hasher starts over.
    ImageHashes finish();

  private:
    struct Digests;
    class Lane;
    std::unique_ptr<Digests> digests_;
    std::unique_ptr<Lane> md5_;   // MD5 alone
    std::unique_ptr<Lane> rest_;  // CRC-32, SHA-1 and SHA-256
};

// The hashes of `length` bytes held in memory.
ImageHashes hash_image(const void* data, std::size_t length);

// The same hashes in two parts of about equal cost, for a caller that runs them on threads
// of its own: MD5 alone, which no processor instruction speeds up, and the other three.
std::string md5_of(const void* data, std::size_t length);
// CRC-32, SHA-1 and SHA-256 of `length` bytes held in memory; `md5` is left empty.
ImageHashes hashes_but_md5(const void* data, std::size_t length);

}  // namespace kestrel
