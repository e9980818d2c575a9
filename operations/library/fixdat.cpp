/*
 * Builds the XML text of a DAT's missing games in memory, then writes it through an atomic file.
 * Every text taken from the DAT passes through the escaping, which checks it one UTF-8 character
 * at a time. The counted games refer to their ROMs by index into the DAT's entries, so both
 * arguments must come from the same DAT.
 */
#include "operations/library/fixdat.h"

#include <cstdint>
#include <cstdio>

#include "device/atomic_file.h"
#include "operations/dump/dump_record.h"

namespace kestrel {
namespace {

// The length of the valid UTF-8 character at `text[at]` that XML 1.0 allows, or 0.
std::size_t allowed_character(const std::string& text, std::size_t at) {
    // Unsigned, because a plain char may be signed and bytes from 0x80 up would then compare as
    // negative.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    std::uint32_t code;
    if (lead < 0x80) {
        return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a text cut off inside
    // a character.
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = code << 6 | (byte(i) & 0x3F);
    }
    // The least code that needs each length, indexed by that length. It rejects overlong forms: E0
    // 80 AF decodes to 0x2F, below the 0x800 that three bytes require.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool allowed = code >= least[length] && code <= 0x10FFFF &&
                         !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
    return allowed ? length : 0;
}

// `text` as XML character data or an attribute's value (in double quotes).
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = allowed_character(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Steps over one byte alone, so that a good character right after a broken lead byte
            // survives: E2 41 becomes U+FFFD and "A". An encoded surrogate such as ED A0 80 gives
            // three marks.
            ++at;
            continue;
        }
        // The first byte is enough to choose by: the characters escaped here are all ASCII, and
        // longer ones fall to the default, which copies them whole.
        switch (text[at]) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // Written as references, since a parser turns them into blanks in attributes.
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out.append(text, at, length);
        }
        at += length;
    }
    return out;
}

std::string rom_line(const DatEntry& rom) {
    // Eight digits and the terminating null; zeros pad a small value, so 0x1A2B is written as
    // 00001a2b.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(rom.crc));
    std::string line = "\t\t<rom name=\"" + escaped(rom.rom) + "\" size=\"" +
                       std::to_string(rom.size) + "\" crc=\"" + crc + "\"";
    // A hash the DAT doesn't list is left out rather than written as an empty attribute.
    if (!rom.md5.empty())
        line += " md5=\"" + escaped(rom.md5) + "\"";
    if (!rom.sha1.empty())
        line += " sha1=\"" + escaped(rom.sha1) + "\"";
    return line + "/>\n";
}

}  // namespace

std::string fixdat_text(const DatFile& dat, const DatCollection& counted, const std::string& date) {
    const std::string& whose = dat.description.empty() ? dat.name : dat.description;
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
        "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
        "<datafile>\n"
        "\t<header>\n"
        "\t\t<name>" +
        escaped(dat.name + " (fixdat)") +
        "</name>\n"
        "\t\t<description>" +
        escaped("Fixdat of " + whose + (dat.version.empty() ? "" : " (" + dat.version + ")") +
                ": the " + std::to_string(counted.missing()) + " of its " +
                std::to_string(counted.games.size()) + " games missing from the collection") +
        "</description>\n"
        "\t\t<version>" +
        escaped(dat.version.empty() ? "fixdat" : dat.version + " fixdat") +
        "</version>\n"
        "\t\t<date>" +
        escaped(date) +
        "</date>\n"
        "\t\t<author>Kestrel</author>\n"
        "\t</header>\n";
    // After a filter, these are the games it kept, and the header's two numbers count the same
    // list.
    for (const CollectionGame& game : counted.games) {
        if (game.have)
            continue;
        const std::string name = escaped(game.name);
        text += "\t<game name=\"" + name + "\">\n\t\t<description>" + name + "</description>\n";
        // Lists every ROM of the game, even those the user has, since a game lacking one ROM
        // counts as missing whole.
        for (const std::size_t rom : game.roms)
            text += rom_line(dat.entries[rom]);
        text += "\t</game>\n";
    }
    return text + "</datafile>\n";
}

bool write_fixdat(const std::string& path, const DatFile& dat, const DatCollection& counted,
                  FileError& cause) {
    // The first ten characters are the date, in UTC, which near midnight may differ from the local
    // day.
    const std::string text = fixdat_text(dat, counted, utc_time_now().substr(0, 10));
    AtomicFile file;
    // Each step runs only if the one before it succeeded, so a failed write is never committed.
    if (file.open(path) && file.write(text.data(), text.size()) && file.commit())
        return true;
    cause = file.error();
    return false;
}

}  // namespace kestrel
