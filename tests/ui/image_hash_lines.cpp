/*
 * Hashes an image with zlib and Qt and formats the results as log lines; the vector overload
 * copies its bytes into a QByteArray and calls the other.
 */
#include "tests/ui/image_hash_lines.h"

#include <zlib.h>
#include <QCryptographicHash>

namespace kestrel::uitest {

QStringList image_hash_lines(const QByteArray& image) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(image.data()), static_cast<uInt>(image.size())));
    const auto hex = [&](QCryptographicHash::Algorithm algorithm) {
        return QString::fromLatin1(QCryptographicHash::hash(image, algorithm).toHex());
    };
    // The CRC is lower case and unpadded: 0x00AB12CD comes out as "0xab12cd".
    return {"File CRC: 0x" + QString::number(crc, 16), "SHA-1: " + hex(QCryptographicHash::Sha1),
            "RetroAchievements hash: " + hex(QCryptographicHash::Md5)};
}

QStringList image_hash_lines(const std::vector<std::uint8_t>& image) {
    return image_hash_lines(
        QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<int>(image.size())));
}

}  // namespace kestrel::uitest
