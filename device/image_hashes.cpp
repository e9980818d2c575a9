#include "device/image_hashes.h"

#include <nettle/base16.h>

#include "device/checksums.h"

namespace kestrel {
namespace {

// libdeflate's CRC takes at most 4 GiB a call; nettle's hashes take any length.
constexpr std::size_t kCrcChunk = std::size_t{1} << 30;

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
}

void ImageHasher::update(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t done = 0; done < length; done += kCrcChunk) {
        const std::size_t part = std::min(kCrcChunk, length - done);
        crc_ = crc32_update(crc_, bytes + done, static_cast<std::uint32_t>(part));
    }
    md5_update(&md5_, length, bytes);
    sha1_update(&sha1_, length, bytes);
    sha256_update(&sha256_, length, bytes);
}

ImageHashes ImageHasher::finish() {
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

}  // namespace kestrel
