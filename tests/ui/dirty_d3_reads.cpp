#include "tests/ui/dirty_d3_reads.h"

#include <random>
#include <vector>

namespace kestrel::uitest {

kestrel::Diagnosis dirty_d3_diagnosis() {
    std::mt19937 random(29);
    std::vector<std::uint8_t> good(1u << 20);
    for (auto& byte : good)
        byte = std::uint8_t(random());
    std::vector<std::uint8_t> first = good, second = good;
    // D3 is the odd byte's bit 3; the dirty contact reads 1, more often in the middle pieces.
    std::bernoulli_distribution dirty(0.004);
    std::bernoulli_distribution dirtier(0.03);
    for (std::size_t at = 1; at < good.size(); at += 2) {
        const bool middle = at >= (3u << 17) && at < (5u << 17);
        if (middle ? dirtier(random) : dirty(random))
            first[at] |= 0x08;
        if (dirty(random))
            second[at] |= 0x08;
    }
    return kestrel::diagnose_reads(kestrel::Console::MD, second.data(), first.data(),
                                   std::uint32_t(good.size()));
}

}  // namespace kestrel::uitest
