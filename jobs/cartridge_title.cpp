#include "jobs/cartridge_title.h"

#include "catalog/md_catalog.h"
#include "catalog/sms_catalog.h"
#include "jobs/cartridge_lines.h"
#include "jobs/job_texts.h"
#include "operations/identify/serial_game_check.h"

namespace kestrel {

QString serial_game_title(const Identification& identification) {
    const std::optional<DatSerialLooked>& looked = identification.dat_serial;
    const std::optional<std::string> game = looked ? serial_named_game(*looked) : std::nullopt;
    return game ? utf8_text(*game).simplified() : QString();
}

QString md_cartridge_title(const Identification& identification) {
    if (identification.catalog_index)
        return gbk_text(md_catalog[*identification.catalog_index].title).simplified();
    const QString dat = serial_game_title(identification);
    if (!dat.isEmpty())
        return dat;
    if (!identification.md_header || identification.md_header->doubtful())
        return {};
    const MdHeader& header = identification.md_header->header;
    const QString overseas = header_title_text(header.overseas_title).simplified();
    return overseas.isEmpty() ? header_title_text(header.domestic_title).simplified() : overseas;
}

QString sms_cartridge_title(const Identification& identification) {
    if (!identification.catalog_index)
        return serial_game_title(identification);
    return QString::fromLatin1(sms_catalog[*identification.catalog_index].name);
}

}  // namespace kestrel
