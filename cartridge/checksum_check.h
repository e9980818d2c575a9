#pragma once
// What comparing a cartridge's internal checksum with its bytes found.

namespace kestrel {

enum class ChecksumCheck {
    Matches,
    Differs,
    CannotCheck,  // the image does not hold every byte the checksum covers
};

}  // namespace kestrel
