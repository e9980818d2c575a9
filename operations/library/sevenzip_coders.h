#pragma once
// The memory a 7z archive's coders would ask for, checked before libarchive reads it:
// libarchive hands an LZMA or LZMA2 coder's dictionary size, and PPMd's model size, to its
// decoders as the archive states them, and liblzma allocates the dictionary whole, up to
// 4 GiB, for an entry of a few bytes. No image needs more than kLargestSevenzipMemory
// (7-Zip's own ultra setting uses 64 MiB), so an archive whose coders ask more is refused.
//
// The coders are listed in the archive's header, at its end. A header of its own compressed
// (7-Zip's "encoded header", LZMA or LZMA2) is expanded here first, with the same bound,
// to reach the coders of the files.

#include <cstdint>
#include <optional>

#include "device/regular_file.h"
#include "operations/library/verify_image.h"

namespace kestrel {

inline constexpr std::uint64_t kLargestSevenzipMemory = 64u << 20;

// Why the 7z archive in `file` is not read (DictionaryTooLarge, ArchiveNotRead when its
// header cannot be made out, Encrypted when the header is); none when every coder asks at
// most kLargestSevenzipMemory, or when `file` is no 7z archive. Reads from anywhere in
// `file`: the caller seeks back.
std::optional<VerifyFailure> sevenzip_memory_refusal(RegularFile& file);

}  // namespace kestrel
