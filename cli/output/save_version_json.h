#pragma once
// A save vault version as kestrel-cli's JSON reports show it (saves, saves export and
// import, play).

#include <nlohmann/json.hpp>
#include <optional>

#include "operations/saves/save_vault.h"

namespace kestrel::cli {

nlohmann::json version_json(const SaveVault& vault, const SaveVersion& version);
// The same, or null for none.
nlohmann::json optional_version_json(const SaveVault& vault,
                                     const std::optional<SaveVersion>& version);

}  // namespace kestrel::cli
