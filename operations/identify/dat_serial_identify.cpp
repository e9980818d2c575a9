/*
 * Looks up a cartridge header's serial in the loaded DATs and settles the ROM size a dump should
 * read. The entries found become candidates ordered by region, and only a size they all share is
 * weighed against the bus. For MD that may probe the cartridge again, so the device must be held;
 * for SMS the size measured earlier is used. Without a shared size the result carries no ROM size,
 * and the caller keeps the one it had.
 */
#include "operations/identify/dat_serial_identify.h"

#include <algorithm>

#include "catalog/dat_serials.h"
#include "operations/identify/header_identify.h"

namespace kestrel {
namespace {

// The largest image a dump reads: the MD's whole cartridge space.
constexpr std::uint64_t kLargestRom = kMdAddressSpace;

bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The markets a header's region codes name.
struct Markets {
    bool japan = false, americas = false, europe = false;
};

// One market in common is enough. A header that names none agrees with no entry, which leaves the
// lookup's order as it was.
bool agrees(const Markets& header, const DatNameRegions& name) {
    return (header.japan && name.japan) || (header.americas && name.americas) ||
           (header.europe && name.europe);
}

// The lookup's entries as candidates, those whose region agrees with the header first, and
// the size they share.
DatSerialLooked candidates_of(const DatSerialLookup& lookup, const Markets& header) {
    DatSerialLooked looked;
    looked.serial = lookup.serial;
    looked.entries = lookup.entries;
    looked.others = lookup.others;
    switch (lookup.result) {
        case DatSerialLookup::Result::NotListed:
            looked.result = DatSerialResult::NotListed;
            return looked;
        case DatSerialLookup::Result::Shared:
            looked.result = DatSerialResult::Shared;
            return looked;
        case DatSerialLookup::Result::Found:
            looked.result = DatSerialResult::Found;
            break;
    }
    for (const DatSerialCandidate& found : lookup.candidates) {
        const DatNameRegions regions = dat_name_regions(found.entry->game);
        looked.candidates.push_back({found.entry->game, found.dat->name, found.dat->version,
                                     found.entry->size, regions.names, agrees(header, regions)});
    }
    // Stable, so the entries keep the lookup's order within each of the two groups.
    std::stable_partition(looked.candidates.begin(), looked.candidates.end(),
                          [](const DatCandidate& candidate) { return candidate.region_agrees; });
    // Only Found gets this far, and it must bring at least one candidate for front().
    const std::uint64_t size = looked.candidates.front().size;
    const bool one_size =
        std::all_of(looked.candidates.begin(), looked.candidates.end(),
                    [size](const DatCandidate& candidate) { return candidate.size == size; });
    // The range is checked on the 64-bit value before it is narrowed. Entries of 512 KiB and 1 MiB
    // leave dat_size empty, and so does a shared size of 0.
    if (one_size && size > 0 && size <= kLargestRom)
        looked.dat_size = static_cast<std::uint32_t>(size);
    return looked;
}

// The bus's word on the DAT's size: confirmed or silent, the DAT's size is the ROM size;
// contradicted, the bus's.
void settle_size(DatSerialLooked& looked, SizeCheck check, std::optional<std::uint32_t> bus) {
    looked.bus_check = check;
    looked.rom_size = looked.dat_size;
    // With a DAT size of 512 KiB and a bus size of 256 KiB, rom_size ends at 256 KiB while
    // dat_size keeps 512 KiB.
    if (check == SizeCheck::Contradicts && bus) {
        looked.bus_size = bus;
        looked.rom_size = bus;
    }
}

}  // namespace

std::string_view md_product_code(std::string_view serial) {
    // The type goes only when two capitals are followed by a space or a digit: "T-48073" has '-'
    // in second place and stays whole. The length check comes first because serial[2] is read
    // below.
    if (serial.size() > 2 && is_upper(serial[0]) && is_upper(serial[1])) {
        if (serial[2] == ' ')
            return serial.substr(3);
        if (is_digit(serial[2]))
            return serial.substr(2);
    }
    return serial;
}

std::optional<DatSerialLooked> md_dat_serial(const DatLibrary& dats, const MdHeaderFound& found) {
    const std::optional<DatSerialLookup> lookup =
        look_up_md_serial(dats, md_product_code(found.header.serial));
    if (!lookup)
        return std::nullopt;
    const MdRegions& regions = found.header.regions;
    DatSerialLooked looked =
        candidates_of(*lookup, Markets{regions.japan, regions.americas, regions.europe});
    if (!looked.dat_size)
        return looked;
    // A contradicted size is probed again even where the DAT agrees with it, because the header's
    // finding keeps only the verdict and settle_size needs the bus's own size.
    if (looked.dat_size == found.size.size && found.size.bus_check != SizeCheck::Contradicts) {
        // The header's size, which the bus has answered for already.
        settle_size(looked, found.size.bus_check, std::nullopt);
    } else {
        const MdMirrorReport bus = probe_md_size(found.header, looked.dat_size);
        settle_size(looked, bus.check, bus.bus_size);
    }
    return looked;
}

std::optional<DatSerialLooked> sms_dat_serial(const DatLibrary& dats, const SmsHeaderFound& found) {
    const std::optional<std::uint32_t> product = found.header.product_code;
    if (!product || *product == 0)
        return std::nullopt;
    const std::optional<DatSerialLookup> lookup = look_up_sms_serial(dats, *product);
    if (!lookup)
        return std::nullopt;
    Markets markets;
    if (found.header.region == SmsRegion::SmsJapan)
        markets.japan = true;
    // An export header fits American and European names alike. Other regions set no market, so no
    // candidate is moved to the front.
    if (found.header.region == SmsRegion::SmsExport)
        markets.americas = markets.europe = true;
    DatSerialLooked looked = candidates_of(*lookup, markets);
    if (!looked.dat_size)
        return looked;
    // The paging probe and the fixed windows measure the bus; a size from the header alone
    // says nothing of it.
    const bool measured = found.size.source == RomSizeSource::PagingProbe ||
                          found.size.source == RomSizeSource::FixedWindows;
    // The size can be missing when the Codemasters header had already given one and no paging
    // probe ran; the DAT's size is then taken unconfirmed.
    if (!measured || !found.size.size)
        settle_size(looked, SizeCheck::Inconclusive, std::nullopt);
    else if (*found.size.size == *looked.dat_size)
        settle_size(looked, SizeCheck::Confirms, std::nullopt);
    else
        settle_size(looked, SizeCheck::Contradicts, found.size.size);
    return looked;
}

}  // namespace kestrel
