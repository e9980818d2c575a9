#pragma once
// The hash by which RetroAchievements knows a game's image, so that a collector can look a
// dump up there.

#include <string>

#include "device/image_hashes.h"

namespace kestrel {

// RetroAchievements' hash of an image from a Mega Drive or Master System cartridge, in
// lower-case hexadecimal: the MD5 of the whole file, the rule for both consoles.
std::string retroachievements_hash(const ImageHashes& hashes);

}  // namespace kestrel
