#include "operations/dump/retroachievements_hash.h"

namespace kestrel {

// rcheevos, RetroAchievements' own library (src/rhash/hash.c), hashes RC_CONSOLE_MEGA_DRIVE
// and RC_CONSOLE_MASTER_SYSTEM files with rc_hash_whole_file: the MD5 of every byte of the
// file, no header left out (a Mega Drive .m3u playlist names a file hashed the same way).
// Cartridge images are far below its 64 MiB limit.
std::string retroachievements_hash(const ImageHashes& hashes) {
    return hashes.md5;
}

}  // namespace kestrel
