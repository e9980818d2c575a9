#include "cli/image_folder.h"

#include <filesystem>

#include "catalog/md_catalog.h"
#include "catalog/sms_catalog.h"
#include "cli/output/gbk_text.h"
#include "cli/output/report_values.h"
#include "operations/safe_file_name.h"

namespace kestrel::cli {
namespace {

std::string identified_title(Console console, const Identification& found) {
    if (found.catalog_index) {
        return console == Console::MD ? gbk_to_utf8(md_catalog[*found.catalog_index].title)
                                      : ascii_only(sms_catalog[*found.catalog_index].name);
    }
    if (!found.md_header || found.md_header->doubtful())
        return {};
    const MdHeader& header = found.md_header->header;
    const std::string overseas = header_title(header.overseas_title);
    return overseas.find_first_not_of(' ') != std::string::npos
               ? overseas
               : header_title(header.domestic_title);
}

}  // namespace

bool names_folder(const std::string& path) {
    if (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        return true;
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::u8path(path), error);
}

std::string image_title(Console console, const std::optional<DatVerified>& verified,
                        const std::optional<Identification>& found) {
    if (verified && !safe_file_name(dat_rom_title(verified->rom)).empty())
        return dat_rom_title(verified->rom);
    return found ? identified_title(console, *found) : std::string();
}

}  // namespace kestrel::cli
