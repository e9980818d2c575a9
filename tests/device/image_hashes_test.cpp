// The four hashes of an image against published check values and against the system's own
// md5sum, sha1sum and sha256sum, and the same hashes whatever the pieces they arrive in.

#include "device/image_hashes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace kestrel {
namespace {

TEST(ImageHashes, PublishedCheckValues) {
    const struct {
        std::string input;
        std::uint32_t crc32;
        const char* md5;
        const char* sha1;
        const char* sha256;
    } cases[] = {
        // RFC 1321, FIPS 180-2 and the CRC-32 check value of "123456789".
        {"", 0, "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 0x352441c2, "900150983cd24fb0d6963f7d28e17f72",
         "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"123456789", 0xcbf43926, "25f9e794323b453885f5181f1b624d0b",
         "f7c3bc1d808e04732adf679965ccc34ca7ae3441",
         "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const ImageHashes hashes = hash_image(c.input.data(), c.input.size());
        EXPECT_EQ(hashes.crc32, c.crc32);
        EXPECT_EQ(hashes.md5, c.md5);
        EXPECT_EQ(hashes.sha1, c.sha1);
        EXPECT_EQ(hashes.sha256, c.sha256);
    }
}

std::vector<std::uint8_t> random_bytes(std::size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(length);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

TEST(ImageHashes, PiecesOfAnySizeGiveTheHashesOfTheWhole) {
    const std::vector<std::uint8_t> image = random_bytes(300 * 1024 + 17, 7);
    const ImageHashes whole = hash_image(image.data(), image.size());
    for (std::size_t piece : {1u, 63u, 64u, 4096u, 128u * 1024u}) {
        SCOPED_TRACE(piece);
        ImageHasher hasher;
        for (std::size_t offset = 0; offset < image.size(); offset += piece)
            hasher.update(image.data() + offset, std::min(piece, image.size() - offset));
        const ImageHashes pieces = hasher.finish();
        EXPECT_EQ(pieces.crc32, whole.crc32);
        EXPECT_EQ(pieces.md5, whole.md5);
        EXPECT_EQ(pieces.sha1, whole.sha1);
        EXPECT_EQ(pieces.sha256, whole.sha256);
        // finish() starts over: the next image is hashed on its own.
        EXPECT_EQ(hasher.finish().sha1, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    }
}

// The two halves a caller may run on threads of its own give the hashes of the whole, for
// lengths around the pieces the second half takes turns over.
TEST(ImageHashes, TheTwoHalvesAreTheWholesHashes) {
    const std::vector<std::uint8_t> image = random_bytes(200 * 1024, 9);
    for (std::size_t length : {0u, 3u, 65535u, 65536u, 65537u, 200u * 1024u}) {
        SCOPED_TRACE(length);
        const ImageHashes whole = hash_image(image.data(), length);
        const ImageHashes others = hashes_but_md5(image.data(), length);
        EXPECT_EQ(md5_of(image.data(), length), whole.md5);
        EXPECT_EQ(others.md5, "");
        EXPECT_EQ(others.crc32, whole.crc32);
        EXPECT_EQ(others.sha1, whole.sha1);
        EXPECT_EQ(others.sha256, whole.sha256);
    }
}

// The first word a program prints for `file`, or "" when it cannot be run.
std::string digest_by(const std::string& program, const std::filesystem::path& file) {
    FILE* pipe = popen((program + " '" + file.string() + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    char text[160] = {};
    const bool read = std::fgets(text, sizeof text, pipe) != nullptr;
    pclose(pipe);
    if (!read)
        return {};
    std::string line(text);
    return line.substr(0, line.find(' '));
}

TEST(ImageHashes, AgreeWithTheSystemsOwnPrograms) {
#ifdef _WIN32
    GTEST_SKIP() << "md5sum, sha1sum and sha256sum are the Linux system's programs";
#else
    const std::vector<std::uint8_t> image = random_bytes(1024 * 1024 + 3, 11);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kestrel-hashes-" + std::to_string(getpid()));
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<long>(image.size()));
    const std::string md5 = digest_by("md5sum", file);
    const std::string sha1 = digest_by("sha1sum", file);
    const std::string sha256 = digest_by("sha256sum", file);
    std::filesystem::remove(file);
    if (md5.empty() || sha1.empty() || sha256.empty())
        GTEST_SKIP() << "md5sum, sha1sum or sha256sum (coreutils) cannot be run";
    const ImageHashes hashes = hash_image(image.data(), image.size());
    EXPECT_EQ(hashes.md5, md5);
    EXPECT_EQ(hashes.sha1, sha1);
    EXPECT_EQ(hashes.sha256, sha256);
#endif
}

}  // namespace
}  // namespace kestrel
