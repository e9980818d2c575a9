#include "catalog/dat_name_tags.h"

namespace kestrel {
namespace {

// Tags that mark a version other than the retail cartridge, matched at the start of a
// parenthesised group or of one of its comma-separated parts.
//
// Development status and licence are the No-Intro Naming Convention's own fields
// (wiki.no-intro.org/index.php?title=Naming_Convention, based on "The Official No-Intro
// Convention" of 2007-10-30): Devstatus "(Beta)", "(Proto)", "(Sample)", numbered as
// "(Beta 1)"; License "(Unl)". The rest are the convention's "Additional" field as No-Intro's
// Mega Drive DAT writes it for demos, pirate and aftermarket carts, and re-releases on other
// systems, download services and compilations ("(Sega Channel)", "(Virtual Console)",
// "(Mega Drive Mini)", "(Switch Online)", "(Evercade)", "(Retro-Bit)", ...).
constexpr std::string_view kTags[] = {
    "Beta",
    "Proto",
    "Sample",
    "Demo",
    "Auto Demo",
    "Pirate",
    "Unl",
    "Aftermarket",
    "Hack",
    "Program",
    "Sega Channel",
    "Virtual Console",
    "Wii Virtual Console",
    "Wii U Virtual Console",
    "Mega Drive Mini",
    "Genesis Mini",
    "Switch Online",
    "Switch",
    "Evercade",
    "Retro-Bit",
    "Limited Run Games",
    "Steam",
    "GOG",
    "Digital",
    "Itch.io",
    "Disney Classic Games",
    "Sega Game Toshokan",
    "Game no Kanzume",
    "Columbus Circle",
    "Ratalaika Games",
    "Mega Drive 4",
    "Sega Smash Pack",
    "Sonic Classic Collection",
    "Collection of Mana",
};

bool starts_with_tag(std::string_view part) {
    while (!part.empty() && part.front() == ' ')
        part.remove_prefix(1);
    for (const std::string_view tag : kTags) {
        // "(Beta)", "(Beta 2)", "(Game no Kanzume Vol. 2)"; not "(Betamax)".
        if (part.substr(0, tag.size()) == tag &&
            (part.size() == tag.size() || part[tag.size()] == ' '))
            return true;
    }
    return false;
}

}  // namespace

bool pre_release_or_re_release(std::string_view name) {
    std::size_t open = name.find(" (");
    while (open != std::string_view::npos) {
        const std::size_t close = name.find(')', open);
        if (close == std::string_view::npos)
            return false;
        std::string_view group = name.substr(open + 2, close - open - 2);
        while (true) {
            const std::size_t comma = group.find(',');
            if (starts_with_tag(group.substr(0, comma)))
                return true;
            if (comma == std::string_view::npos)
                break;
            group.remove_prefix(comma + 1);
        }
        open = name.find(" (", close);
    }
    return false;
}

std::string_view dat_name_title(std::string_view name) {
    return name.substr(0, name.find(" ("));
}

}  // namespace kestrel
