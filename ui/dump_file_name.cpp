#include "ui/dump_file_name.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace kestrel {
namespace {

const QString kDumpFolderKey = QStringLiteral("dump/folder");

// UTF-8 bytes of a proposed name before its extension. File systems take 255 bytes; the
// rest leaves room for the extension and the temporary file written beside the image.
constexpr int kMaxNameBytes = 120;

bool refused_character(char32_t c) {
    static const QString kRefused = QStringLiteral("/\\:*?\"<>|");
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c < 0x80 && kRefused.contains(QChar(c)));
}

QString strip_dots_and_blanks(QString name) {
    while (!name.isEmpty() && (name.front() == QLatin1Char('.') || name.front().isSpace()))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace()))
        name.chop(1);
    return name;
}

// The longest prefix of whole characters that fits in `max_bytes` of UTF-8.
QString cut_to_bytes(const QString& name, int max_bytes) {
    QString cut;
    int bytes = 0;
    for (const char32_t c : name.toUcs4()) {
        const int length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes + length > max_bytes)
            break;
        bytes += length;
        cut += QString::fromUcs4(&c, 1);
    }
    return cut;
}

// Windows opens a device, not a file, for these names whatever follows the first dot; a
// "_" behind the part before the dot makes them ordinary names.
QString avoid_windows_device_name(QString name) {
    static const QRegularExpression kDevice(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]) *$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString stem = name.section(QLatin1Char('.'), 0, 0);
    if (kDevice.match(stem).hasMatch())
        name.insert(stem.size(), QLatin1Char('_'));
    return name;
}

}  // namespace

QString safe_file_name(const QString& title) {
    QString name;
    for (const char32_t c : title.toUcs4()) {
        name += refused_character(c) ? QStringLiteral(" ") : QString::fromUcs4(&c, 1);
    }
    name = strip_dots_and_blanks(
        cut_to_bytes(strip_dots_and_blanks(name.simplified()), kMaxNameBytes));
    return avoid_windows_device_name(name);
}

QString proposed_dump_path(const QString& folder, const QString& title, const QString& extension) {
    const QString name = safe_file_name(title);
    return name.isEmpty() ? folder : QDir(folder).filePath(name + extension);
}

QString with_extension(const QString& path, const QString& extension) {
    return QFileInfo(path).suffix().isEmpty() ? path + extension : path;
}

QString last_dump_folder() {
    const QString folder = QSettings().value(kDumpFolderKey).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QStringLiteral(".");
}

void remember_dump_folder(const QString& image_path) {
    QSettings().setValue(kDumpFolderKey, QFileInfo(image_path).absolutePath());
}

}  // namespace kestrel
