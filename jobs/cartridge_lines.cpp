#include "jobs/cartridge_lines.h"

#include "cartridge/md_text.h"

namespace kestrel {

QString size_text(std::uint32_t bytes) {
    if (bytes % 1024 == 0)
        return QString::number(bytes / 1024) + " KB";
    return QString::number(bytes) + " bytes";
}

QString hash_text(DatHash hash) {
    switch (hash) {
        case DatHash::Md5:
            return QStringLiteral("MD5");
        case DatHash::Sha1:
            return QStringLiteral("SHA-1");
        case DatHash::Sha256:
            return QStringLiteral("SHA-256");
        case DatHash::Crc32:
            break;
    }
    return QStringLiteral("CRC-32");
}

QString header_title_text(const std::string& raw) {
    const std::optional<std::string> utf8 = md_text_to_utf8(raw);
    const std::string& bytes = utf8 ? *utf8 : raw;
    return utf8 ? utf8_text(bytes) : QString::fromLatin1(bytes.c_str());
}

QStringList md_region_names(const MdRegions& regions) {
    QStringList names;
    if (regions.japan)
        names << QStringLiteral("Japan");
    if (regions.americas)
        names << QStringLiteral("Americas");
    if (regions.europe)
        names << QStringLiteral("Europe");
    if (names.isEmpty())
        names << QStringLiteral("not stated");
    return names;
}

QString sms_region_name(SmsRegion region) {
    switch (region) {
        case SmsRegion::SmsJapan:
            return QStringLiteral("SMS Japan");
        case SmsRegion::SmsExport:
            return QStringLiteral("SMS Export");
        case SmsRegion::GgJapan:
            return QStringLiteral("GG Japan");
        case SmsRegion::GgExport:
            return QStringLiteral("GG Export");
        case SmsRegion::GgInternational:
            return QStringLiteral("GG International");
        case SmsRegion::Unknown:
            break;
    }
    return QStringLiteral("not stated");
}

}  // namespace kestrel
