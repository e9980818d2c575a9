#include "operations/saves/save_transfer.h"

#include <system_error>

#include "cartridge/md_header.h"
#include "device/atomic_file.h"
#include "device/whole_file.h"

namespace kestrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An emulator's save file, whole: a regular file alone, never larger than a cartridge's
// address space.
std::optional<Bytes> read_file(const std::filesystem::path& path) {
    WholeFile file = read_whole_file(path, kMdAddressSpace);
    if (file.failure)
        return std::nullopt;
    return std::move(file.bytes);
}

SaveTransferResult ended(SaveTransferOutcome outcome, SaveTransferResult result = {}) {
    result.outcome = outcome;
    return result;
}

// The game's ROM as the vault knows it: the version's own, else that of the newest version
// of the same cartridge that names one (a save read before the cartridge was dumped names
// none, while the saves after the dump do).
std::string known_rom(const SaveVault& vault, const SaveGame& game) {
    if (!game.rom_path.empty())
        return game.rom_path;
    for (const SaveVersion& version : vault.versions().versions) {
        if (!version.game.rom_path.empty() && same_cartridge(version.game, game))
            return version.game.rom_path;
    }
    return {};
}

// The target's file for the game and its layout; the outcome that stops it otherwise.
std::optional<SaveTransferOutcome> place_file(const SaveVault& vault, const SaveTarget& target,
                                              const SaveGame& game,
                                              const std::filesystem::path& rom,
                                              SaveTransferResult& result) {
    if (!target.emulator) {
        result.path = target.file;
        result.layout = game.console == Console::SMS ? SaveLayout::Packed : target.file_layout;
        return std::nullopt;
    }
    EmulatorGame emulated;
    emulated.console = game.console;
    emulated.sandbox = target.sandbox;
    emulated.program = target.program;
    emulated.rom = rom.empty() ? std::filesystem::u8path(known_rom(vault, game)) : rom;
    if (emulated.rom.empty())
        return SaveTransferOutcome::NoRom;
    const std::optional<std::filesystem::path> file = target.emulator->save_file(emulated);
    if (!file)
        return SaveTransferOutcome::NoPlace;
    result.path = *file;
    result.layout = target.emulator->layout(game.console);
    return std::nullopt;
}

}  // namespace

std::string target_source(const SaveTarget& target) {
    return target.emulator ? import_source(target.emulator->name()) : std::string(kSourceFile);
}

SaveTransferResult export_save(const SaveVault& vault, const std::string& id,
                               const SaveTarget& target, const std::filesystem::path& rom) {
    SaveTransferResult result;
    result.version = vault.find(id);
    const std::optional<Bytes> save =
        result.version ? vault.bytes_of(*result.version) : std::nullopt;
    if (!save)
        return ended(SaveTransferOutcome::NoVersion, result);
    if (auto stop = place_file(vault, target, result.version->game, rom, result))
        return ended(*stop, result);
    const SaveShape shape = save_shape_of(*result.version);

    // What the emulator has there now is kept before it is replaced.
    std::error_code error;
    if (std::filesystem::exists(result.path, error)) {
        const std::optional<Bytes> there = read_file(result.path);
        const SaveFileReading reading = there ? decode_save(*there, shape) : SaveFileReading{};
        if (!reading.save)
            return ended(SaveTransferOutcome::DoesNotFit, result);
        // The same save there loses nothing when it is replaced.
        if (reading.save->bytes != *save) {
            result.replaced =
                vault.store(result.version->game, reading.save->bytes, target_source(target),
                            "replaced by the export of " + result.version->id);
            if (!result.replaced)
                return ended(SaveTransferOutcome::KeepFailed, result);
        }
    }
    const Bytes file = encode_save(*save, result.layout, shape);
    std::filesystem::create_directories(result.path.parent_path(), error);
    AtomicFile out;
    if (!out.open(result.path.u8string()) || !out.write(file.data(), file.size()) || !out.commit())
        return ended(SaveTransferOutcome::WriteFailed, result);
    return result;
}

SaveTransferResult import_save(const SaveVault& vault, const SaveVersion& like,
                               const SaveTarget& target, const std::filesystem::path& rom) {
    SaveTransferResult result;
    if (auto stop = place_file(vault, target, like.game, rom, result))
        return ended(*stop, result);
    const std::optional<Bytes> file = read_file(result.path);
    if (!file)
        return ended(SaveTransferOutcome::Unreadable, result);
    const SaveFileReading reading = decode_save(*file, save_shape_of(like));
    if (!reading.save)
        return ended(SaveTransferOutcome::DoesNotFit, result);
    result.layout = reading.save->layout;
    result.filled = reading.save->filled;
    result.version =
        vault.store(like.game, reading.save->bytes, target_source(target), result.path.u8string());
    if (!result.version)
        return ended(SaveTransferOutcome::KeepFailed, result);
    return result;
}

}  // namespace kestrel
