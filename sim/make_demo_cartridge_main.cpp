// kestrel-demo-cartridge: writes the ROM image of a demo cartridge for kestrel-sim.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/demo_cartridge.h"

int main(int argc, char** argv) {
    using namespace kestrel::sim;
    if (argc != 4 || (std::strcmp(argv[1], "md") != 0 && std::strcmp(argv[1], "sms") != 0)) {
        std::fprintf(stderr, "Usage: kestrel-demo-cartridge md|sms SIZE_IN_BYTES OUTPUT\n");
        return 2;
    }
    const Console console = std::strcmp(argv[1], "md") == 0 ? Console::MD : Console::SMS;
    char* end = nullptr;
    // Base 0 takes decimal, 0x hexadecimal and leading-0 octal: 0x2000 and 8192 are the same size.
    const unsigned long long size = std::strtoull(argv[2], &end, 0);
    // No digits leave end at the start, and a suffix as in "64K" leaves it on the K; an overflow
    // yields the largest value, which exceeds the address space limit.
    if (end == argv[2] || *end != '\0' || !demo_cartridge_size_ok(console, size)) {
        std::fprintf(stderr,
                     "kestrel-demo-cartridge: %s is no size for an %s demo image (MD: even, "
                     "1 KiB or more; SMS: whole 8 KiB; at most the address space)\n",
                     argv[2], argv[1]);
        return 2;
    }
    const std::vector<std::uint8_t> rom = make_demo_cartridge(console, size);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr) {
        std::perror(("kestrel-demo-cartridge: " + std::string(argv[3])).c_str());
        return 1;
    }
    const bool written = std::fwrite(rom.data(), 1, rom.size(), out) == rom.size();
    // fclose comes first so that the file is closed after a short write too, and because buffered
    // bytes may fail only when flushed here.
    if (std::fclose(out) != 0 || !written) {
        std::perror(("kestrel-demo-cartridge: " + std::string(argv[3])).c_str());
        return 1;
    }
    return 0;
}
