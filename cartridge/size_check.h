#pragma once
// What probing the cartridge bus says about the ROM size its header states.

namespace kestrel {

enum class SizeCheck {
    Confirms,      // the bus shows the stated size
    Contradicts,   // the bus shows another size
    Inconclusive,  // the bus shows no size, or there is no stated size to compare with
    ReadFailed,    // the device could not be read
};

}  // namespace kestrel
