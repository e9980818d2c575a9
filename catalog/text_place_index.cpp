#include "catalog/text_place_index.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace kestrel {

void TextPlaceIndex::reserve(std::size_t texts, std::size_t characters) {
    records_.reserve(records_.size() + texts);
    characters_.reserve(characters_.size() + characters);
}

void TextPlaceIndex::add(std::string_view text, DatPlace place) {
    // A DAT file is at most 64 MiB, so its entries' places fit 32 bits; the texts of all the
    // DATs loaded would pass 4 GiB only long after memory ran out, but are kept from it.
    if (text.size() > UINT32_MAX - characters_.size())
        return;
    records_.push_back(Record{
        static_cast<std::uint32_t>(characters_.size()), static_cast<std::uint32_t>(text.size()),
        static_cast<std::uint32_t>(place.dat), static_cast<std::uint32_t>(place.entry)});
    characters_.append(text);
}

std::string_view TextPlaceIndex::text_of(const Record& record) const {
    return std::string_view(characters_).substr(record.offset, record.length);
}

void TextPlaceIndex::finish() {
    const auto order = [this](const Record& a, const Record& b) {
        return std::make_tuple(text_of(a), a.dat, a.entry) <
               std::make_tuple(text_of(b), b.dat, b.entry);
    };
    std::sort(records_.begin(), records_.end(), order);
    // A field naming the same serial twice adds its entry twice.
    records_.erase(std::unique(records_.begin(), records_.end(),
                               [this](const Record& a, const Record& b) {
                                   return a.dat == b.dat && a.entry == b.entry &&
                                          text_of(a) == text_of(b);
                               }),
                   records_.end());
}

void TextPlaceIndex::clear() {
    characters_.clear();
    records_.clear();
}

std::vector<DatPlace> TextPlaceIndex::find(std::string_view text) const {
    const auto before = std::lower_bound(
        records_.begin(), records_.end(), text,
        [this](const Record& record, std::string_view wanted) { return text_of(record) < wanted; });
    std::vector<DatPlace> places;
    for (auto it = before; it != records_.end() && text_of(*it) == text; ++it)
        places.push_back(DatPlace{it->dat, it->entry});
    return places;
}

}  // namespace kestrel
