#pragma once
// Finding a cartridge's DAT entries by its serial (product code) before it is dumped.
//
// No-Intro's DATs carry the product code that a Mega Drive header states, written their own
// way: header "GM T-48073 -00", DAT "T-48073-00". Serials are compared without spaces and
// case. A DAT field may name several serials ("MK-1079-00, MK-1079-50"); each is indexed.
// Master System headers hold the product code as a number ("5106"): it is compared with the
// first run of digits of a DAT serial, leading zeros left out ("MK-5106-50" gives 5106).
//
// Betas, prototypes, pirate copies and re-releases often keep the retail cartridge's serial
// (No-Intro's Taz-Mania shares MK-1032-00 with betas and prototypes): an entry whose name
// carries such a tag is a candidate only when no retail entry has the serial, and is counted
// apart otherwise. A serial names no game when it is a placeholder ("00000000-00",
// "MK-0000-00", "XXXXXXXX-XX", "T-XXXXXX-XX") or when its candidates carry more than
// kMaxSerialTitles different titles ("00054503-00" is written on 36 titles).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/dat_file.h"
#include "catalog/text_place_index.h"
#include "device/console.h"

namespace kestrel {

class DatLibrary;

// More different titles than this among a serial's candidates: the serial names no game.
// One game's regional titles differ ("Zombies" and "Zombies Ate My Neighbors" share
// T-95086-00); dozens of unrelated titles under one serial are a maker's filler.
inline constexpr std::size_t kMaxSerialTitles = 3;

// A serial as compared: spaces left out, letters in upper case ("t-48073 -00" -> "T-48073-00").
std::string serial_key(std::string_view serial);

// The product number in a serial: its first run of digits without leading zeros ("MK-5106-50"
// -> "5106", "00054503-00" -> "54503"); empty when it has no digit other than zeros.
std::string serial_number(std::string_view key);

// Whether a serial key is a placeholder: after an optional maker prefix of letters and '-',
// nothing but zeros or X's (and '-', '.').
bool placeholder_serial(std::string_view key);

// The markets a DAT name's region group stands for: No-Intro names write the regions in the
// first parenthesised group ("Game (USA, Europe) (En)"). `names` holds them as written;
// empty when that group names no known region.
struct DatNameRegions {
    std::vector<std::string> names;
    bool japan = false;     // Japan and the Asian markets the Japanese consoles served
    bool americas = false;  // USA, Canada, Brazil, Latin America
    bool europe = false;    // Europe, its countries, Australia
};
DatNameRegions dat_name_regions(std::string_view game);

// The entries of the loaded DATs, indexed by serial when they load.
class DatSerialIndex {
  public:
    using Place = DatPlace;

    // Indexes every entry of `dats` that has a serial.
    void build(const std::vector<DatFile>& dats);

    // The places of the entries whose serial's key is `key` / whose serial's number is
    // `number`, in load order.
    std::vector<Place> by_key(const std::string& key) const;
    std::vector<Place> by_number(const std::string& number) const;

    // Whether a DAT index `dat` has any serial.
    bool has_serials(std::size_t dat) const;

  private:
    TextPlaceIndex by_key_;
    TextPlaceIndex by_number_;
    std::vector<bool> dat_has_serials_;
};

// One entry that a serial found.
struct DatSerialCandidate {
    const DatFile* dat;
    const DatEntry* entry;
};

// What the loaded DATs say of a serial.
struct DatSerialLookup {
    enum class Result {
        NotListed,  // no entry has it
        Found,      // `candidates` have it
        Shared,     // a placeholder, or its candidates carry too many different titles
    };
    Result result = Result::NotListed;
    std::string serial;                          // the serial as compared
    std::vector<DatSerialCandidate> candidates;  // Found: in load order
    std::size_t entries = 0;                     // how many entries have it
    // Found: the pre-release or re-release entries that have it too but are no candidates,
    // because retail entries have it.
    std::size_t others = 0;
};

// Looks up a Mega Drive header's product code (type, number and revision, "T-48073 -00") in
// the DATs serving the MD. Nothing when no DAT serving the MD has serials, or `product` is
// blank. An entry listed under the same game name and size by an earlier DAT counts once.
std::optional<DatSerialLookup> look_up_md_serial(const DatLibrary& dats, std::string_view product);

// Looks up a Master System header's product code in the DATs serving the SMS, by number.
std::optional<DatSerialLookup> look_up_sms_serial(const DatLibrary& dats,
                                                  std::uint32_t product_code);

}  // namespace kestrel
