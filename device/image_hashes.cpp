#include "device/image_hashes.h"

#include <nettle/base16.h>

#include <algorithm>
#include <system_error>

#include "device/checksums.h"

namespace kestrel {
namespace {

// libdeflate's CRC takes at most 4 GiB a call; nettle's hashes take any length.
constexpr std::size_t kCrcChunk = std::size_t{1} << 30;
// The three hashes of hashes_but_md5 take turns over pieces this size, which the processor's
// cache still holds when the next hash reads them.
constexpr std::size_t kCachedPiece = 64 * 1024;

std::string hex_digest(const std::uint8_t* digest, std::size_t length) {
    std::string text(BASE16_ENCODE_LENGTH(length), '\0');
    base16_encode_update(&text[0], length, digest);
    return text;
}

}  // namespace

ImageHasher::ImageHasher() {
    md5_init(&md5_);
    sha1_init(&sha1_);
    sha256_init(&sha256_);
    try {
        md5_thread_ = std::thread([this] { digest_md5(); });
    } catch (const std::system_error&) {
        // No thread: update() digests MD5 itself.
    }
}

ImageHasher::~ImageHasher() {
    stop();
}

void ImageHasher::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (md5_thread_.joinable())
        md5_thread_.join();
}

void ImageHasher::digest_md5() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !pending_.empty() || stopping_; });
        if (pending_.empty())
            return;
        const Span span = pending_.front();
        pending_.pop_front();
        md5_busy_ = true;
        lock.unlock();
        md5_update(&md5_, span.length, span.data);
        lock.lock();
        md5_busy_ = false;
        changed_.notify_all();
    }
}

void ImageHasher::update(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (md5_thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(Span{bytes, length});
        }
        changed_.notify_all();
    } else {
        md5_update(&md5_, length, bytes);
    }
    for (std::size_t done = 0; done < length; done += kCrcChunk) {
        const std::size_t part = std::min(kCrcChunk, length - done);
        crc_ = crc32_update(crc_, bytes + done, static_cast<std::uint32_t>(part));
    }
    sha1_update(&sha1_, length, bytes);
    sha256_update(&sha256_, length, bytes);
}

ImageHashes ImageHasher::finish() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return pending_.empty() && !md5_busy_; });
    }
    std::uint8_t md5[MD5_DIGEST_SIZE];
    std::uint8_t sha1[SHA1_DIGEST_SIZE];
    std::uint8_t sha256[SHA256_DIGEST_SIZE];
    // Each digest call resets its context for the next image.
    md5_digest(&md5_, sizeof md5, md5);
    sha1_digest(&sha1_, sizeof sha1, sha1);
    sha256_digest(&sha256_, sizeof sha256, sha256);
    ImageHashes hashes{crc_, hex_digest(md5, sizeof md5), hex_digest(sha1, sizeof sha1),
                       hex_digest(sha256, sizeof sha256)};
    crc_ = 0;
    return hashes;
}

ImageHashes hash_image(const void* data, std::size_t length) {
    ImageHasher hasher;
    hasher.update(data, length);
    return hasher.finish();
}

std::string md5_of(const void* data, std::size_t length) {
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, length, static_cast<const std::uint8_t*>(data));
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&md5, sizeof digest, digest);
    return hex_digest(digest, sizeof digest);
}

ImageHashes hashes_but_md5(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t crc = 0;
    sha1_ctx sha1;
    sha256_ctx sha256;
    sha1_init(&sha1);
    sha256_init(&sha256);
    for (std::size_t done = 0; done < length; done += kCachedPiece) {
        const std::size_t part = std::min(kCachedPiece, length - done);
        crc = crc32_update(crc, bytes + done, static_cast<std::uint32_t>(part));
        sha1_update(&sha1, part, bytes + done);
        sha256_update(&sha256, part, bytes + done);
    }
    std::uint8_t sha1_digest_bytes[SHA1_DIGEST_SIZE];
    std::uint8_t sha256_digest_bytes[SHA256_DIGEST_SIZE];
    sha1_digest(&sha1, sizeof sha1_digest_bytes, sha1_digest_bytes);
    sha256_digest(&sha256, sizeof sha256_digest_bytes, sha256_digest_bytes);
    return {crc, std::string(), hex_digest(sha1_digest_bytes, sizeof sha1_digest_bytes),
            hex_digest(sha256_digest_bytes, sizeof sha256_digest_bytes)};
}

}  // namespace kestrel
