#pragma once
// The three lines a saved dump prints about its image, worked out by other code than the
// product's: zlib's CRC-32, and Qt's own SHA-1 and MD5.

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kestrel::uitest {

// "File CRC: 0x…", "SHA-1: …" and "RetroAchievements hash: …" of `image`, in that order.
QStringList image_hash_lines(const QByteArray& image);
QStringList image_hash_lines(const std::vector<std::uint8_t>& image);

}  // namespace kestrel::uitest
