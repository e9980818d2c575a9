/*
 * Turns a ROM file into the same kind of game record that a cartridge gives, then looks for that
 * game's newest save in the vault. The bytes are loaded from a plain file or an archive, the
 * console is settled, and the header, dump history and DATs fill in the names. The lookup then
 * tries the identities from strongest to weakest: hashes, header, DAT name.
 */
#include "operations/saves/rom_file_game.h"

#include "cartridge/md_header.h"
#include "cartridge/sms_header.h"
#include "device/image_hashes.h"
#include "device/whole_file.h"
#include "operations/library/image_files.h"
#include "operations/saves/save_game.h"
#include "operations/verification_events.h"

namespace kestrel {
namespace {

// The console whose header the image carries, when its name says nothing.
std::optional<Console> console_of_header(const std::vector<std::uint8_t>& image) {
    if (parse_md_header(image.data(), image.size()))
        return Console::MD;
    if (parse_sms_header(image.data(), image.size()))
        return Console::SMS;
    return std::nullopt;
}

// The ROM's bytes and the console its name gives: an archive's one image, named by its
// entry's extension, or a plain file.
struct RomBytes {
    std::vector<std::uint8_t> bytes;
    std::optional<Console> console;
};

// An unreadable file, an empty plain file or an archive without a single usable image gives none.
// A plain file with an unknown extension still gives its bytes, with the console left open for the
// header to decide.
std::optional<RomBytes> rom_bytes(const std::filesystem::path& rom) {
    const std::string path = rom.u8string();
    if (is_archive_name(path)) {
        const ImageFile image = single_archive_image(path, std::nullopt);
        if (image.failure)
            return std::nullopt;
        ImageBytes read = read_image(image);
        if (read.failure)
            return std::nullopt;
        return RomBytes{std::move(read.bytes), image.console};
    }
    // The limit is the MD address space, whichever console the file turns out to be for.
    WholeFile file = read_whole_file(rom, kMdAddressSpace);
    if (file.failure || file.bytes.empty())
        return std::nullopt;
    return RomBytes{std::move(file.bytes), console_of_extension(path)};
}

}  // namespace

std::optional<RomFileGame> rom_file_game(const std::filesystem::path& rom,
                                         const DumpHistory& history, const DatLibrary* dats) {
    const std::optional<RomBytes> read = rom_bytes(rom);
    if (!read)
        return std::nullopt;
    const RomBytes& file = *read;
    std::optional<Console> console = file.console;
    // The header is asked only when the name is silent, so a .sms file stays SMS even if its bytes
    // would parse as an MD header.
    if (!console)
        console = console_of_header(file.bytes);
    if (!console)
        return std::nullopt;
    const ImageHashes hashes = hash_image(file.bytes.data(), file.bytes.size());
    RomFileGame found;
    found.game = save_game_of(*console, file.bytes.data(), file.bytes.size(), history);
    // The file's own ROM, whatever dump of a cartridge with its header the history holds.
    found.game.rom_sha1 = hashes.sha1;
    // Both hashes are replaced together; leaving the history's MD5 beside the file's SHA-1 would
    // describe two different ROMs, and the vault search accepts either one.
    found.game.rom_md5 = hashes.md5;
    found.game.rom_path = rom.u8string();
    if (dats) {
        const DatLookup listed = dats->lookup(*console, file.bytes.size(), hashes);
        if (listed.match)
            found.dat_game = dat_verified(*listed.match).game;
    }
    return found;
}

std::optional<SaveVersion> newest_version_of(const SaveVault& vault, const RomFileGame& rom) {
    const std::vector<SaveVersion> versions = vault.versions().versions;
    const SaveGame& game = rom.game;
    // Each call goes through the whole list for one kind of match, so an older save of the same
    // ROM wins over a newer one that shares just the header. The console must agree in every pass.
    // The result is a copy, as the list ends with this function.
    const auto first = [&](auto matches) -> std::optional<SaveVersion> {
        for (const SaveVersion& version : versions) {  // newest first
            if (version.game.console == game.console && matches(version.game))
                return version;
        }
        return std::nullopt;
    };
    // Empty hashes are ruled out first, or two games without a known dump would count as the same
    // ROM.
    if (auto same_rom = first([&](const SaveGame& kept) {
            return (!kept.rom_sha1.empty() && kept.rom_sha1 == game.rom_sha1) ||
                   (!kept.rom_md5.empty() && kept.rom_md5 == game.rom_md5);
        }))
        return same_rom;
    // The checksum must be present, but the serial may be empty on both sides and still match.
    if (auto same_header = first([&](const SaveGame& kept) {
            return !game.checksum.empty() && kept.checksum == game.checksum &&
                   kept.serial == game.serial;
        }))
        return same_header;
    // Without this, an empty DAT name would match any kept save that has no name.
    if (rom.dat_game.empty())
        return std::nullopt;
    return first([&](const SaveGame& kept) { return kept.name == rom.dat_game; });
}

}  // namespace kestrel
