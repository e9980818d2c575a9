#pragma once
// An index from short texts (a DAT entry's serial, its product number) to the entries that
// hold them, built once as the DATs load. The texts lie in one block of characters and the
// records in one array sorted by text, so that a DAT of 100,000 serials costs a few MiB
// where a hash multimap of strings would cost tens.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// Where an entry is: the index of its DAT among those loaded, and its own in that DAT.
struct DatPlace {
    std::size_t dat;
    std::size_t entry;
};

class TextPlaceIndex {
  public:
    // Makes room for `texts` texts of `characters` characters in all, so that adding them
    // never holds two copies of either array at once.
    void reserve(std::size_t texts, std::size_t characters);
    void add(std::string_view text, DatPlace place);
    // Sorts what was added; to be called once all is added and before find().
    void finish();
    void clear();

    // The places of `text`, in load order, each once.
    std::vector<DatPlace> find(std::string_view text) const;

  private:
    struct Record {
        std::uint32_t offset;  // of the text in characters_
        std::uint32_t length;
        std::uint32_t dat;
        std::uint32_t entry;
    };
    std::string_view text_of(const Record& record) const;

    std::string characters_;
    std::vector<Record> records_;
};

}  // namespace kestrel
