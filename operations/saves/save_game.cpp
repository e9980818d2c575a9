/*
 * Builds the identity of a game from its header and from the newest saved dump that carries the
 * same title and serial. The hashes are taken from that dump record and not computed here, because
 * the bytes at hand may be only the start of a ROM. Reading a cartridge fetches just that start
 * from the device and passes it through the same steps as an image in memory.
 */
#include "operations/saves/save_game.h"

#include <cstdio>
#include <optional>
#include <string>

#include "cartridge/md_header.h"
#include "cartridge/md_text.h"
#include "cartridge/sms_header.h"
#include "device/command_blocks.h"
#include "device/device_link.h"
#include "operations/dump_buffer.h"

namespace kestrel {
namespace {

// Pads to four digits, so 0x1a2 becomes "0x01a2" and equal checksums always compare equal as text;
// six characters and the terminator fit the buffer.
std::string hex16(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

// The title and serial a dump record keeps of the same header, for finding its dumps.
struct HeaderNames {
    std::string title;
    std::string serial;
    std::string checksum;
};

// Without a parsable header all three stay empty. For SMS the title always stays empty, and the
// serial too when the header has no product code.
HeaderNames header_names(Console console, const std::uint8_t* image, std::size_t size) {
    HeaderNames names;
    if (console == Console::MD) {
        if (const std::optional<MdHeader> header = parse_md_header(image, size)) {
            const std::string& raw =
                header->overseas_title.empty() ? header->domestic_title : header->overseas_title;
            names.title = md_text_to_utf8(raw).value_or(std::string());
            names.serial = md_text_to_utf8(header->serial).value_or(std::string());
            names.checksum = hex16(header->checksum);
        }
    } else if (const std::optional<SmsHeader> header = parse_sms_header(image, size)) {
        if (header->product_code)
            names.serial = std::to_string(*header->product_code);
        names.checksum = hex16(header->checksum);
    }
    return names;
}

}  // namespace

SaveGame save_game_of(Console console, const std::uint8_t* image, std::size_t size,
                      const DumpHistory& history) {
    const HeaderNames names = header_names(console, image, size);
    SaveGame game;
    game.console = console;
    game.lanes = console == Console::SMS ? SaveLanes::Sms : SaveLanes::Odd;
    game.serial = names.serial;
    game.checksum = names.checksum;
    game.name = names.title;
    // The fallback name joins title and serial, with the space only when there is a title: an SMS
    // product code 7076 alone gives "7076".
    if (!names.serial.empty())
        game.name += (game.name.empty() ? "" : " ") + names.serial;
    if (names.title.empty() && names.serial.empty())
        return game;                                // nothing to match a dump by
    for (const DumpRecord& dump : history.dumps) {  // newest first
        // Failed dumps and those without hashes are passed over, so an older complete dump can
        // still be found. The checksum is not compared, which is why a dump with another checksum
        // can match.
        if (dump.console != console || dump.outcome != RecordedOutcome::Saved || !dump.hashes ||
            dump.title != names.title || dump.serial != names.serial)
            continue;
        game.rom_sha1 = dump.hashes->sha1;
        game.rom_md5 = dump.hashes->md5;
        game.rom_path = dump.path;
        // The DAT's name replaces the one made from the header; without a DAT entry that one
        // remains.
        if (dump.dat)
            game.name = dump.dat->game;
        break;
    }
    return game;
}

SaveGame read_save_game(Console console, const std::filesystem::path& history_file,
                        SaveLanes lanes) {
    DumpBuffer image(kSaveGameHeaderBytes);
    bool read = false;
    if (console == Console::MD) {
        // A short read counts as a failure, and the buffer is checked before the device is asked
        // to fill it.
        read = image.valid() &&
               read_rom(0, image.data(), kSaveGameHeaderBytes) == int{kSaveGameHeaderBytes};
    } else {
        // The device shows the bank 0xFFFF last paged at 0x4000 of its view: bank 1 there
        // puts the header at 0x7FF0 in place; then 0xFFFF's start bank again.
        write_cart_byte(0xFFFF, 1);
        read = image.valid() && read_rom8(0, image.data(), kSaveGameHeaderBytes) == 1;
        // Runs whether or not the read worked, so a failure does not leave bank 1 paged in.
        write_cart_byte(0xFFFF, 2);
    }
    // When the header can't be read, the caller still gets a game, with just its console and lanes
    // set.
    SaveGame game;
    game.console = console;
    if (read)
        game = save_game_of(console, image.data(), kSaveGameHeaderBytes,
                            read_dump_history(history_file));
    // Set last because save_game_of picks lanes from the console alone, while the caller's value
    // must hold.
    game.lanes = lanes;
    return game;
}

}  // namespace kestrel
