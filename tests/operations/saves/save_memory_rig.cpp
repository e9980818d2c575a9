/*
 * Builds the simulated setting in which the save-memory tests run and turns the results into
 * values that are easy to compare. The rig joins a dumper, a simulated platform and a watching
 * layer over it, then installs that layer as the global platform until it is destroyed. The ROM
 * and pattern builders supply its contents, while describe turns each reported event into the text
 * a log keeps. The platform and device_link are global state, so one rig must be gone before the
 * next is made.
 */
#include "save_memory_rig.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <type_traits>

#include "device/device_link.h"
#include "tests/operations/file_error_name.h"

namespace kestrel::test {
namespace {

// Six characters are given and the other ten bytes are zero.
constexpr std::array<std::uint8_t, 16> kFirmware = {'K', 'S', 'T', ' ', 'F', 'W'};

// Lower case without leading zeros, so 100 gives "0x64" and zero gives "0x0". Tests compare these
// texts literally, so a change of format breaks them.
std::string hex(std::uint64_t value) {
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

// The switch has no default, which lets a compiler warn about a layout added without a name. The
// last return serves values outside the enumeration.
const char* layout_name(SaveLayout layout) {
    switch (layout) {
        case SaveLayout::Packed:
            return "packed";
        case SaveLayout::OddBytes:
            return "odd";
        case SaveLayout::Doubled:
            return "doubled";
        case SaveLayout::DoubledPadded:
            return "padded";
    }
    return "?";
}

// Highest byte first, as the MD's 68000 stores numbers: 0x200001 becomes 00 20 00 01. The caller
// must have four bytes available from `at`.
void put_be32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

// Chooses the text at compile time from the event's type. Sizes, offsets and CRCs are in hex,
// while counts of reads and bytes in doubt are decimal. A new event type needs a branch of its
// own, as no final else supplies a text.
std::string describe(const SaveMemoryEvent& event) {
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, DeviceNotFound>)
                return "DeviceNotFound";
            else if constexpr (std::is_same_v<E, DumperInUse> ||
                               std::is_same_v<E, DumperStillInUse>)
                return std::is_same_v<E, DumperInUse> ? "DumperInUse" : "DumperStillInUse";
            else if constexpr (std::is_same_v<E, SaveMemoryFound>)
                return "SaveMemoryFound " + hex(e.bytes);
            else if constexpr (std::is_same_v<E, NoSaveMemory>)
                return "NoSaveMemory";
            else if constexpr (std::is_same_v<E, SaveMemoryNotDeclared>)
                return "SaveMemoryNotDeclared " + hex(e.settings_bytes);
            else if constexpr (std::is_same_v<E, SaveMemoryIsEeprom>)
                return "SaveMemoryIsEeprom";
            else if constexpr (std::is_same_v<E, SaveMemorySharesRom>)
                return "SaveMemorySharesRom " + hex(e.rom_end);
            else if constexpr (std::is_same_v<E, SaveBytesRead>)
                return "SaveBytesRead " + hex(e.done) + "/" + hex(e.total);
            else if constexpr (std::is_same_v<E, SaveBytesWritten>)
                return "SaveBytesWritten " + hex(e.done) + "/" + hex(e.total);
            else if constexpr (std::is_same_v<E, SaveReadFailed>)
                return "SaveReadFailed " + hex(e.offset);
            else if constexpr (std::is_same_v<E, SaveWriteFailed>)
                return "SaveWriteFailed " + hex(e.offset);
            else if constexpr (std::is_same_v<E, SaveMemoryCanceled>)
                return "SaveMemoryCanceled";
            else if constexpr (std::is_same_v<E, SaveFileFailed>)
                return "SaveFileFailed " + file_error_name(e.cause);
            else if constexpr (std::is_same_v<E, SaveFileWritten>)
                return "SaveFileWritten " + hex(e.size) + " crc " + hex(e.crc) + " " +
                       layout_name(e.layout);
            else if constexpr (std::is_same_v<E, SaveFileUnreadable>)
                return "SaveFileUnreadable " + file_error_name(e.cause);
            else if constexpr (std::is_same_v<E, SaveFileDoesNotFit>)
                return "SaveFileDoesNotFit " + hex(e.size) + " for " + hex(e.bytes);
            else if constexpr (std::is_same_v<E, SaveFileWouldLoseBytes>)
                return "SaveFileWouldLoseBytes " + hex(e.size) + " for " + hex(e.bytes) +
                       " losing " + hex(e.lost);
            else if constexpr (std::is_same_v<E, SaveFileLayout>)
                return std::string("SaveFileLayout ") + layout_name(e.layout) + " filled " +
                       hex(e.filled);
            else if constexpr (std::is_same_v<E, SaveReadsCompared>)
                return "SaveReadsCompared " + std::to_string(e.reads) + " unsettled " +
                       std::to_string(e.unsettled_bytes);
            else if constexpr (std::is_same_v<E, NoSaveMemoryAnswered>)
                return "NoSaveMemoryAnswered " + hex(e.fill);
            else if constexpr (std::is_same_v<E, SaveVersionStored>)
                return "SaveVersionStored " + e.source + (e.unstable ? " unstable" : "");
            else if constexpr (std::is_same_v<E, SaveVersionNotStored>)
                return "SaveVersionNotStored " + file_error_name(e.cause);
            else if constexpr (std::is_same_v<E, SaveWriteGames>)
                return "SaveWriteGames " + e.cartridge + " / " + e.save +
                       (e.other_game ? " other" : "");
            else if constexpr (std::is_same_v<E, OtherGameRefused>)
                return "OtherGameRefused " + e.cartridge + " / " + e.save;
            else if constexpr (std::is_same_v<E, SaveVerifyFailed>)
                return "SaveVerifyFailed " + hex(e.offset) + " x" + std::to_string(e.count);
            else if constexpr (std::is_same_v<E, BackupWrittenBack>)
                return std::string("BackupWrittenBack ") + (e.restored ? "restored" : "lost");
            else if constexpr (std::is_same_v<E, SaveMemoryWritten>)
                return "SaveMemoryWritten " + hex(e.bytes) + " crc " + hex(e.crc);
        },
        event);
}

// Matches a whole text at any position, so it proves that an event came but not when. Tests that
// care about order look at texts directly.
bool SaveEventLog::has(const std::string& text) const {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// For type 0xF8, marker 0x20 and the range 0x200001 to 0x203FFF the bytes are 52 41 F8 20 00 20 00
// 01 00 20 3F FF.
Bytes ra_field(std::uint8_t type, std::uint8_t marker, std::uint32_t start, std::uint32_t end) {
    Bytes field(12, 0);
    field[0] = 'R';
    field[1] = 'A';
    field[2] = type;
    field[3] = marker;
    put_be32(field, 4, start);
    put_be32(field, 8, end);
    return field;
}

Bytes md_rom_with_save_field(std::size_t size, const Bytes& ra) {
    Bytes rom = save_pattern(size, 3);
    // Blanks the header so that pattern bytes cannot pass for a field. The ROM must therefore be
    // at least 0x200 bytes long.
    std::fill(rom.begin() + 0x100, rom.begin() + 0x200, ' ');
    const std::string system = "SEGA MEGA DRIVE";
    std::copy(system.begin(), system.end(), rom.begin() + 0x100);
    put_be32(rom, 0x1A0, 0);
    // The end address is the last byte, not one past it: 512 KiB gives 0x7FFFF.
    put_be32(rom, 0x1A4, static_cast<std::uint32_t>(size - 1));
    // Without a field, 0x1B0 keeps its spaces, and the absent "RA" is what sends a test to the
    // panel's settings.
    if (!ra.empty())
        std::copy(ra.begin(), ra.end(), rom.begin() + 0x1B0);
    return rom;
}

// The same size and seed always give the same bytes, so tests call this again for the expected
// value. The seed is added to each byte: with seed 1 the first two are 0x01 and 0xBC. Two
// different seeds thus differ at every position, and a byte left unwritten shows.
Bytes save_pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(((i * 2654435761u) >> 13) + seed + i / 251);
    return bytes;
}

SaveMemoryRig::SaveMemoryRig(sim::Console console, Bytes rom, const sim::SimSaveMemory& save,
                             Bytes contents)
    : dumper(console, std::move(rom), "KESTREL", kFirmware) {
    // Size zero means a cartridge without save memory, and the contents are then ignored.
    if (save.size != 0)
        dumper.set_save_memory(save, std::move(contents));
    // Drops any link left by an earlier test before the new platform is installed. The dumper is
    // declared before platform_, so it outlives the platform that was given its address.
    device_link = DeviceLink{};
    platform_.attach('E', &dumper);
    set_platform(&watched_);
}

// Runs before the members are destroyed, so the global pointer is cleared while the platform it
// names still exists.
SaveMemoryRig::~SaveMemoryRig() {
    set_platform(nullptr);
    device_link = DeviceLink{};
}

std::vector<std::string> SaveMemoryRig::folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened gives an empty vector, not an error, so a missing file fails a
// comparison with expected bytes.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces an existing file. Binary mode keeps 0x0A bytes from being changed on Windows, and empty
// input leaves a file of zero length.
void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kestrel::test
