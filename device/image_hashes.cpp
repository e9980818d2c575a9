#include "device/image_hashes.h"

#include <nettle/base16.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "device/checksums.h"
#include "device/thread_priority.h"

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

// The running state of the four hashes. Each lane touches only its own hashes, and the
// caller reads them only once both lanes are idle.
struct ImageHasher::Digests {
    Digests() { start(); }
    void start() {
        crc = 0;
        md5_init(&md5);
        sha1_init(&sha1);
        sha256_init(&sha256);
    }

    std::uint32_t crc = 0;
    md5_ctx md5;
    sha1_ctx sha1;
    sha256_ctx sha256;
};

// A thread that digests the spans given, in order, with the function it was made with.
class ImageHasher::Lane {
  public:
    using Digest = std::function<void(const std::uint8_t*, std::size_t)>;

    explicit Lane(Digest digest) : digest_(std::move(digest)) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread: add() digests on the caller's.
        }
    }
    // Drops the spans not begun and waits for the one at work.
    ~Lane() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            pending_.clear();
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    void add(const std::uint8_t* data, std::size_t length) {
        if (!thread_.joinable()) {
            digest_(data, length);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(Span{data, length});
        }
        changed_.notify_all();
    }

    // Waits until every span given is digested.
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return pending_.empty() && !busy_; });
    }

  private:
    struct Span {
        const std::uint8_t* data;
        std::size_t length;
    };

    void run() {
        // Whoever hands the spans over (a dump's reads) goes first; the hashing follows.
        run_behind_other_threads();
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !pending_.empty() || stopping_; });
            if (stopping_)
                return;
            const Span span = pending_.front();
            pending_.pop_front();
            busy_ = true;
            lock.unlock();
            digest_(span.data, span.length);
            lock.lock();
            busy_ = false;
            changed_.notify_all();
        }
    }

    const Digest digest_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Span> pending_;  // spans the thread has not taken yet
    bool busy_ = false;         // the thread digests a span
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once everything it uses is in place
};

ImageHasher::ImageHasher() : digests_(std::make_unique<Digests>()) {
    Digests& d = *digests_;
    md5_ = std::make_unique<Lane>(
        [&d](const std::uint8_t* data, std::size_t length) { md5_update(&d.md5, length, data); });
    rest_ = std::make_unique<Lane>([&d](const std::uint8_t* data, std::size_t length) {
        for (std::size_t done = 0; done < length; done += kCrcChunk) {
            const std::size_t part = std::min(kCrcChunk, length - done);
            d.crc = crc32_update(d.crc, data + done, static_cast<std::uint32_t>(part));
        }
        sha1_update(&d.sha1, length, data);
        sha256_update(&d.sha256, length, data);
    });
}

ImageHasher::~ImageHasher() = default;

void ImageHasher::update(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    md5_->add(bytes, length);
    rest_->add(bytes, length);
}

ImageHashes ImageHasher::finish() {
    md5_->wait();
    rest_->wait();
    Digests& d = *digests_;
    std::uint8_t md5[MD5_DIGEST_SIZE];
    std::uint8_t sha1[SHA1_DIGEST_SIZE];
    std::uint8_t sha256[SHA256_DIGEST_SIZE];
    md5_digest(&d.md5, sizeof md5, md5);
    sha1_digest(&d.sha1, sizeof sha1, sha1);
    sha256_digest(&d.sha256, sizeof sha256, sha256);
    ImageHashes hashes{d.crc, hex_digest(md5, sizeof md5), hex_digest(sha1, sizeof sha1),
                       hex_digest(sha256, sizeof sha256)};
    d.start();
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
