/*
 * Converts a stored save version into a JSON object, with the details of the game's ROM nested
 * under "rom". The vault is needed only to work out where the version's file lies; the other
 * values come from the version itself. Text that may be missing is written as null, so the keys
 * are the same for every version.
 */
#include "cli/output/save_version_json.h"

#include "cli/output/report_values.h"

namespace kestrel::cli {

nlohmann::json version_json(const SaveVault& vault, const SaveVersion& version) {
    // Maps an empty string to null, so a reader can tell "not recorded" from a value. It is
    // applied to the note and the ROM details; the other texts are written as they are, even when
    // empty.
    const auto text = [](const std::string& value) {
        return value.empty() ? nlohmann::json(nullptr) : nlohmann::json(value);
    };
    return {{"id", version.id},
            {"time", version.time},
            {"console", console_name(version.game.console)},
            {"game", version.game.name},
            {"folder", version.folder},
            {"sha1", version.sha1},
            {"size", version.size},
            {"source", version.source},
            {"note", text(version.note)},
            {"unstable", version.unstable},
            {"unsettled_bytes", version.unsettled_bytes},
            {"file", vault.file_of(version).u8string()},
            {"rom",
             {{"sha1", text(version.game.rom_sha1)},
              {"md5", text(version.game.rom_md5)},
              {"path", text(version.game.rom_path)},
              {"serial", text(version.game.serial)},
              {"checksum", text(version.game.checksum)}}}};
}

// Tests before dereferencing, so an absent version becomes null and the key holding it can stay in
// the report.
nlohmann::json optional_version_json(const SaveVault& vault,
                                     const std::optional<SaveVersion>& version) {
    return version ? version_json(vault, *version) : nlohmann::json(nullptr);
}

}  // namespace kestrel::cli
