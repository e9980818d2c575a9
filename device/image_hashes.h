#pragma once
// The four hashes of an image that DATs list and ROM managers match on: CRC-32, MD5, SHA-1
// and SHA-256, computed in one pass as the image's pieces arrive.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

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
// MD5, which no processor instruction speeds up, runs on a thread of its own beside the
// caller's CRC-32, SHA-1 and SHA-256 (done with the processor's SHA instructions where it
// has them): so the pieces given must stay as they are until finish(). Without a thread to
// be had, MD5 runs on the caller's.
class ImageHasher {
  public:
    ImageHasher();
    ~ImageHasher();
    ImageHasher(const ImageHasher&) = delete;
    ImageHasher& operator=(const ImageHasher&) = delete;

    // The next bytes of the image; they stay as they are until finish().
    void update(const void* data, std::size_t length);

    // The hashes of every byte given so far; the hasher starts over afterwards.
    ImageHashes finish();

  private:
    struct Span {
        const std::uint8_t* data;
        std::size_t length;
    };
    void digest_md5();
    void stop();

    std::uint32_t crc_ = 0;
    md5_ctx md5_;  // the MD5 thread's while it runs
    sha1_ctx sha1_;
    sha256_ctx sha256_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Span> pending_;  // spans the MD5 thread has not taken yet
    bool md5_busy_ = false;     // the MD5 thread works on a span
    bool stopping_ = false;
    std::thread md5_thread_;  // last: it starts once everything it uses is in place
};

// The hashes of `length` bytes held in memory.
ImageHashes hash_image(const void* data, std::size_t length);

// The same hashes in two parts of about equal cost, for a caller that runs them on threads
// of its own: MD5 alone, which no processor instruction speeds up, and the other three.
std::string md5_of(const void* data, std::size_t length);
// CRC-32, SHA-1 and SHA-256 of `length` bytes held in memory; `md5` is left empty.
ImageHashes hashes_but_md5(const void* data, std::size_t length);

}  // namespace kestrel
