#include "catalog/dat_serials.h"

#include <algorithm>
#include <cctype>

#include "catalog/dat_library.h"
#include "catalog/dat_name_tags.h"

namespace kestrel {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The comma-separated parts of a field: "MK-1079-00, MK-1079-50" -> both serials, "USA,
// Europe" -> both regions; a field without a comma as it is.
std::vector<std::string_view> comma_parts(std::string_view field) {
    std::vector<std::string_view> parts;
    while (!field.empty()) {
        const std::size_t comma = field.find(',');
        parts.push_back(field.substr(0, comma));
        field = comma == std::string_view::npos ? std::string_view() : field.substr(comma + 1);
    }
    return parts;
}

struct RegionName {
    const char* name;
    bool japan, americas, europe;
};

// The region names of No-Intro's naming convention, and the markets they belong to.
constexpr RegionName kRegionNames[] = {
    {"World", true, true, true},
    {"Japan", true, false, false},
    {"Asia", true, false, false},
    {"Korea", true, false, false},
    {"Taiwan", true, false, false},
    {"China", true, false, false},
    {"Hong Kong", true, false, false},
    {"USA", false, true, false},
    {"Canada", false, true, false},
    {"Brazil", false, true, false},
    {"Latin America", false, true, false},
    {"Mexico", false, true, false},
    {"Argentina", false, true, false},
    {"Europe", false, false, true},
    {"Australia", false, false, true},
    {"New Zealand", false, false, true},
    {"UK", false, false, true},
    {"United Kingdom", false, false, true},
    {"Germany", false, false, true},
    {"France", false, false, true},
    {"Spain", false, false, true},
    {"Italy", false, false, true},
    {"Netherlands", false, false, true},
    {"Belgium", false, false, true},
    {"Austria", false, false, true},
    {"Switzerland", false, false, true},
    {"Portugal", false, false, true},
    {"Greece", false, false, true},
    {"Sweden", false, false, true},
    {"Denmark", false, false, true},
    {"Norway", false, false, true},
    {"Finland", false, false, true},
    {"Scandinavia", false, false, true},
    {"Poland", false, false, true},
    {"Russia", false, false, true},
};

const RegionName* region_named(std::string_view name) {
    for (const RegionName& region : kRegionNames) {
        if (name == region.name)
            return &region;
    }
    return nullptr;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::optional<DatSerialLookup> look_up(const DatLibrary& dats, Console console,
                                       const std::string& serial,
                                       const std::vector<DatSerialIndex::Place>& places) {
    const std::vector<DatFile>& files = dats.dats();
    bool any_serials = false;
    for (std::size_t dat = 0; dat < files.size(); ++dat) {
        if (serves(files[dat].consoles, console) && dats.serials().has_serials(dat))
            any_serials = true;
    }
    if (!any_serials)
        return std::nullopt;
    DatSerialLookup lookup;
    lookup.serial = serial;
    for (const DatSerialIndex::Place& place : places) {
        const DatFile& dat = files[place.dat];
        const DatEntry& entry = dat.entries[place.entry];
        if (!serves(dat.consoles, console))
            continue;
        const bool listed = std::any_of(
            lookup.candidates.begin(), lookup.candidates.end(), [&](const auto& candidate) {
                return candidate.entry->game == entry.game && candidate.entry->size == entry.size;
            });
        if (!listed)
            lookup.candidates.push_back({&dat, &entry});
    }
    lookup.entries = lookup.candidates.size();
    // Retail entries first: the others are candidates only when no retail entry is.
    const auto retail = std::stable_partition(
        lookup.candidates.begin(), lookup.candidates.end(), [](const auto& candidate) {
            return !pre_release_or_re_release(candidate.entry->game) &&
                   !pre_release_or_re_release(candidate.entry->rom);
        });
    if (retail != lookup.candidates.begin()) {
        lookup.others = static_cast<std::size_t>(lookup.candidates.end() - retail);
        lookup.candidates.erase(retail, lookup.candidates.end());
    }
    std::vector<std::string_view> titles;
    for (const DatSerialCandidate& candidate : lookup.candidates) {
        const std::string_view title = dat_name_title(candidate.entry->game);
        if (std::find(titles.begin(), titles.end(), title) == titles.end())
            titles.push_back(title);
    }
    if (lookup.entries == 0) {
        lookup.result = DatSerialLookup::Result::NotListed;
    } else if (placeholder_serial(serial) || titles.size() > kMaxSerialTitles) {
        lookup.result = DatSerialLookup::Result::Shared;
        lookup.candidates.clear();
        lookup.others = 0;
    } else {
        lookup.result = DatSerialLookup::Result::Found;
    }
    return lookup;
}

}  // namespace

std::string serial_key(std::string_view serial) {
    std::string key;
    for (const char c : serial) {
        if (c != ' ' && c != '\t')
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

std::string serial_number(std::string_view key) {
    const auto first = std::find_if(key.begin(), key.end(), is_digit);
    const auto end = std::find_if_not(first, key.end(), is_digit);
    const auto significant = std::find_if(first, end, [](char c) { return c != '0'; });
    return std::string(significant, end);
}

bool placeholder_serial(std::string_view key) {
    std::size_t at = 0;
    while (at < key.size() && is_letter(key[at]))
        ++at;
    // A maker prefix is letters followed by '-'; without the '-' the letters are the serial.
    if (at == key.size() || key[at] != '-')
        at = 0;
    const std::string_view rest = key.substr(at);
    const auto filler = [&rest](char fill) {
        return std::any_of(rest.begin(), rest.end(), [fill](char c) { return c == fill; }) &&
               std::all_of(rest.begin(), rest.end(),
                           [fill](char c) { return c == fill || c == '-' || c == '.'; });
    };
    return filler('0') || filler('X');
}

DatNameRegions dat_name_regions(std::string_view game) {
    DatNameRegions regions;
    const std::size_t open = game.find('(');
    const std::size_t close = game.find(')', open);
    if (open == std::string_view::npos || close == std::string_view::npos)
        return regions;
    for (const std::string_view part : comma_parts(game.substr(open + 1, close - open - 1))) {
        const RegionName* region = region_named(trimmed(part));
        if (!region)
            return DatNameRegions{};
        regions.names.emplace_back(region->name);
        regions.japan = regions.japan || region->japan;
        regions.americas = regions.americas || region->americas;
        regions.europe = regions.europe || region->europe;
    }
    return regions;
}

void DatSerialIndex::build(const std::vector<DatFile>& dats) {
    by_key_.clear();
    by_number_.clear();
    dat_has_serials_.assign(dats.size(), false);
    // Counted first, so that the indexes are made at their size at once: a key or a number
    // is never longer than the part of the field it comes from.
    std::size_t serials = 0;
    std::size_t characters = 0;
    for (const DatFile& dat : dats) {
        for (const DatEntry& entry : dat.entries) {
            if (entry.serial.empty())
                continue;
            serials += 1 + static_cast<std::size_t>(
                               std::count(entry.serial.begin(), entry.serial.end(), ','));
            characters += entry.serial.size();
        }
    }
    by_key_.reserve(serials, characters);
    by_number_.reserve(serials, characters);
    for (std::size_t dat = 0; dat < dats.size(); ++dat) {
        const std::vector<DatEntry>& entries = dats[dat].entries;
        for (std::size_t entry = 0; entry < entries.size(); ++entry) {
            for (const std::string_view serial : comma_parts(entries[entry].serial)) {
                const std::string key = serial_key(serial);
                if (key.empty())
                    continue;
                dat_has_serials_[dat] = true;
                by_key_.add(key, Place{dat, entry});
                const std::string number = serial_number(key);
                if (!number.empty())
                    by_number_.add(number, Place{dat, entry});
            }
        }
    }
    by_key_.finish();
    by_number_.finish();
}

std::vector<DatSerialIndex::Place> DatSerialIndex::by_key(const std::string& key) const {
    return by_key_.find(key);
}

std::vector<DatSerialIndex::Place> DatSerialIndex::by_number(const std::string& number) const {
    return by_number_.find(number);
}

bool DatSerialIndex::has_serials(std::size_t dat) const {
    return dat < dat_has_serials_.size() && dat_has_serials_[dat];
}

std::optional<DatSerialLookup> look_up_md_serial(const DatLibrary& dats, std::string_view product) {
    const std::string key = serial_key(product);
    if (key.empty())
        return std::nullopt;
    return look_up(dats, Console::MD, key, dats.serials().by_key(key));
}

std::optional<DatSerialLookup> look_up_sms_serial(const DatLibrary& dats,
                                                  std::uint32_t product_code) {
    const std::string number = std::to_string(product_code);
    return look_up(dats, Console::SMS, number, dats.serials().by_number(number));
}

}  // namespace kestrel
