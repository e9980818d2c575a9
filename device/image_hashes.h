#pragma once
// The four hashes of an image that DATs list and ROM managers match on: CRC-32, MD5, SHA-1
// and SHA-256, computed in one pass as the image's pieces arrive.

#include <cstdint>
#include <string>

#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

namespace kestrel {

// An image's hashes; the digests in lower-case hexadecimal, as DATs write them.
struct ImageHashes {
    std::uint32_t crc32 = 0;
    std::string md5;
    std::string sha1;
    std::string sha256;
};

// Takes an image's bytes in order, in pieces of any size, and gives its hashes at the end.
class ImageHasher {
  public:
    ImageHasher();

    // The next bytes of the image.
    void update(const void* data, std::size_t length);

    // The hashes of every byte given so far; the hasher starts over afterwards.
    ImageHashes finish();

  private:
    std::uint32_t crc_ = 0;
    md5_ctx md5_;
    sha1_ctx sha1_;
    sha256_ctx sha256_;
};

// The hashes of `length` bytes held in memory.
ImageHashes hash_image(const void* data, std::size_t length);

}  // namespace kestrel
