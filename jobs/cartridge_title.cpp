#include "jobs/cartridge_title.h"

#include "catalog/md_catalog.h"
#include "catalog/sms_catalog.h"
#include "jobs/cartridge_lines.h"
#include "jobs/job_texts.h"

namespace kestrel {

namespace {

// The game a serial named, when it named exactly one.
QString dat_title(const Identification& identification) {
    const std::optional<DatSerialLooked>& looked = identification.dat_serial;
    if (!looked || looked->result != DatSerialResult::Found || looked->candidates.size() != 1)
        return {};
    return utf8_text(looked->candidates.front().game).simplified();
}

}  // namespace

QString md_cartridge_title(const Identification& identification) {
    if (identification.catalog_index)
        return gbk_text(md_catalog[*identification.catalog_index].title).simplified();
    const QString dat = dat_title(identification);
    if (!dat.isEmpty())
        return dat;
    if (!identification.md_header)
        return {};
    const MdHeader& header = identification.md_header->header;
    const QString overseas = header_title_text(header.overseas_title).simplified();
    return overseas.isEmpty() ? header_title_text(header.domestic_title).simplified() : overseas;
}

QString sms_cartridge_title(const Identification& identification) {
    if (!identification.catalog_index)
        return dat_title(identification);
    return QString::fromLatin1(sms_catalog[*identification.catalog_index].name);
}

}  // namespace kestrel
