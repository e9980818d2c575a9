/*
 * Words a Diagnosis for output, once as a JSON object and once as text lines. diagnosis_json and
 * diagnosis_lines both walk the suspects in the order the diagnosis holds them, and both take
 * their advice from advice_text, so the sentence is the same in either form. The enum switches
 * supply the vocabulary: kind_name for JSON, kind_words for people, direction_text for both. The
 * diagnosis is only read, and nothing is kept between calls.
 */
#include "cli/output/diagnosis_output.h"

#include <algorithm>
#include <cstdio>

#include "cli/output/report_values.h"

namespace kestrel::cli {
namespace {

// These words become the "kind" values in JSON, so changing one changes what programs read. The
// switch has no default, which lets a compiler that checks enum switches point here when a kind is
// added; the empty string at the end is reached only by a value outside the cases.
const char* kind_name(SuspectKind kind) {
    switch (kind) {
        case SuspectKind::DataLine:
            return "data_line";
        case SuspectKind::AddressLine:
            return "address_line";
        case SuspectKind::Bridge:
            return "bridge";
        case SuspectKind::NoData:
            return "no_data";
        case SuspectKind::BankBit:
            return "bank_bit";
        case SuspectKind::MapperWrite:
            return "mapper_write";
        case SuspectKind::StuckData:
            return "stuck_data";
        case SuspectKind::DeadAddress:
            return "dead_address";
    }
    return "";
}

// What the suspect is, in a few words after its line and contact.
const char* kind_words(SuspectKind kind) {
    switch (kind) {
        case SuspectKind::DataLine:
            return "data line flips";
        case SuspectKind::AddressLine:
            return "address line misread";
        case SuspectKind::Bridge:
            return "lines bridged";
        case SuspectKind::NoData:
            return "no data in whole pieces";
        case SuspectKind::BankBit:
            return "bank number bit at the mapper write";
        case SuspectKind::MapperWrite:
            return "every bank the same: the mapper write does not arrive";
        case SuspectKind::StuckData:
            return "data line stuck";
        case SuspectKind::DeadAddress:
            return "address line dead: the image mirrors itself";
    }
    return "";
}

// `share` is a fraction of one, not a percentage: 0.125 comes out as "12.5 %". snprintf stops at
// the buffer's size, and "%%" prints a single percent sign.
std::string percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", share * 100.0);
    return text;
}

// Each element of piece_differences is the number of differences in one piece, so the result
// counts pieces and not bytes: {0, 5, 7, 0} gives 2.
std::uint64_t differing_pieces(const Diagnosis& diagnosis) {
    return std::uint64_t(std::count_if(diagnosis.piece_differences.begin(),
                                       diagnosis.piece_differences.end(),
                                       [](std::uint32_t count) { return count != 0; }));
}

// "A29 (D3)", "A20+A21 (D0+D8)".
std::string contact_and_line(const Suspect& suspect) {
    return suspect.contact + " (" + suspect.line + ")";
}

}  // namespace

// `Both` leaves the switch and shares the last return, so a value outside the enum would also read
// "both". The arrows are not ASCII, so the string's size is not the width a terminal shows.
std::string direction_text(FlipDirection direction) {
    switch (direction) {
        case FlipDirection::Rising:
            return "0→1";
        case FlipDirection::Falling:
            return "1→0";
        case FlipDirection::StuckAt0:
            return "stuck at 0";
        case FlipDirection::StuckAt1:
            return "stuck at 1";
        case FlipDirection::Stuck:
            return "stuck";
        case FlipDirection::Both:
            break;
    }
    return "both";
}

std::string advice_text(const Diagnosis& diagnosis) {
    switch (diagnosis.advice) {
        case DiagnosisAdvice::None:
            return "nothing to do: the images agree";
        case DiagnosisAdvice::CleanAndReseat:
            return "clean the contacts and reseat the cartridge";
        // The braces give no_data its own scope; without them the jump to the next case label
        // would pass over its initialisation and not compile. The check against end() keeps the
        // text from reading a suspect that was not found, in which case nothing stands between the
        // parentheses.
        case DiagnosisAdvice::CheckSeating: {
            const auto no_data =
                std::find_if(diagnosis.suspects.begin(), diagnosis.suspects.end(),
                             [](const Suspect& s) { return s.kind == SuspectKind::NoData; });
            return "reseat the cartridge; if pieces still read no data, clean the contacts of "
                   "/CE, /OE and +5V (" +
                   (no_data != diagnosis.suspects.end() ? no_data->contact : std::string()) + ")";
        }
        case DiagnosisAdvice::CleanNamedContacts:
            break;
    }
    // Suspects without a contact are passed over, as are NoData ones, whose contacts the
    // CheckSeating advice names instead. Contacts "A29" with line "D3" and "A20+A21" with "D0+D8"
    // give "clean contact A29 (D3), A20+A21 (D0+D8) and reseat the cartridge".
    std::string contacts;
    for (const Suspect& suspect : diagnosis.suspects) {
        if (suspect.kind == SuspectKind::NoData || suspect.contact.empty())
            continue;
        contacts += (contacts.empty() ? "" : ", ") + contact_and_line(suspect);
    }
    return "clean contact " + contacts + " and reseat the cartridge";
}

nlohmann::json diagnosis_json(const Diagnosis& diagnosis) {
    // Made as an array from the start, so that a diagnosis without suspects gives [] and not null.
    nlohmann::json suspects = nlohmann::json::array();
    for (const Suspect& suspect : diagnosis.suspects) {
        // An empty lane becomes null. The share goes out as the raw fraction, 0.125, where the
        // text lines show "12.5 %".
        suspects.push_back(
            {{"kind", kind_name(suspect.kind)},
             {"line", suspect.line},
             {"contact", suspect.contact},
             {"lane", suspect.lane.empty() ? nlohmann::json() : nlohmann::json(suspect.lane)},
             {"count", suspect.count},
             {"share", suspect.share},
             {"direction", direction_text(suspect.direction)},
             {"confidence", suspect.confidence == Confidence::High ? "high" : "medium"}});
    }
    // The first difference is a string made by hex32, or null when there is none. The number of
    // pieces is counted here from the per-piece counts.
    return {{"differing_bytes", diagnosis.differing_bytes},
            {"differing_units", diagnosis.differing_units},
            {"first_difference", diagnosis.first_difference
                                     ? nlohmann::json(hex32(*diagnosis.first_difference))
                                     : nlohmann::json()},
            {"differing_pieces", differing_pieces(diagnosis)},
            {"piece_bytes", diagnosis.piece_bytes},
            {"past_rom_end", diagnosis.differing_past_rom_end},
            {"suspects", suspects},
            {"advice", advice_text(diagnosis)}};
}

std::vector<std::string> diagnosis_lines(const Diagnosis& diagnosis) {
    std::vector<std::string> lines;
    std::string differing = "Differing bytes: " + std::to_string(diagnosis.differing_bytes);
    // The places are told only when something differs, and first_difference is read here without a
    // check: a diagnosis with differing bytes must have it set. With 12 bytes, piece counts {0, 5,
    // 7, 0} and pieces of 65536 bytes, the line begins "Differing bytes: 12 in 2 of 4 pieces of 64
    // KiB". The division drops a remainder below 1024.
    if (diagnosis.differing_bytes != 0) {
        differing += " in " + std::to_string(differing_pieces(diagnosis)) + " of " +
                     std::to_string(diagnosis.piece_differences.size()) + " pieces of " +
                     std::to_string(diagnosis.piece_bytes / 1024) + " KiB, first at " +
                     hex32(*diagnosis.first_difference);
        if (diagnosis.differing_past_rom_end != 0)
            differing +=
                ", " + std::to_string(diagnosis.differing_past_rom_end) + " past the ROM's end";
    }
    lines.push_back(differing);
    for (const Suspect& suspect : diagnosis.suspects) {
        std::string line = "Suspect: ";
        // A NoData suspect is shown by its contacts alone, with no signal line in parentheses.
        line += suspect.kind == SuspectKind::NoData ? "contacts " + suspect.contact
                                                    : contact_and_line(suspect);
        // The std::string is needed because two plain C strings cannot be joined with +.
        line += std::string(", ") + kind_words(suspect.kind);
        if (!suspect.lane.empty())
            line += ", " + suspect.lane + " byte";
        line += ", " + std::to_string(suspect.count) + ", " + percent(suspect.share) + ", " +
                direction_text(suspect.direction) + ", confidence " +
                (suspect.confidence == Confidence::High ? "high" : "medium");
        lines.push_back(line);
    }
    // Images without a differing byte get no word on suspects; the advice line follows directly.
    if (diagnosis.suspects.empty() && diagnosis.differing_bytes != 0)
        lines.push_back("Suspects: none named, too few or too scattered differences");
    lines.push_back("Advice: " + advice_text(diagnosis));
    return lines;
}

}  // namespace kestrel::cli
