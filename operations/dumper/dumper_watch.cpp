/*
 * Boils the present drives down to one string and probes for dumpers only when that string differs
 * from the last one answered. The wait for the next cartridge compares each list of dumpers with
 * the one before it, so both classes depend on the order of their calls.
 */
#include "operations/dumper/dumper_watch.h"

#include <algorithm>
#include <cstdint>

#include "device/platform.h"

namespace kestrel {

std::string drives_signature() {
    Platform& drives = platform();
    const std::uint32_t present = drives.present_drives();
    std::string signature;
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        if ((present & (1u << (letter - 'A'))) == 0)
            continue;
        const char root[3] = {letter, ':', '\0'};
        signature += letter;
        signature += drives.mount_point(root);
        signature += '|';
        signature += drives.volume_identity(root);
        signature += '\n';
    }
    return signature;
}

std::optional<std::vector<DumperDrive>> DumperWatch::changes() {
    // Taken before the probe, so a drive that changes while the dumpers are being listed makes the
    // next call's signature differ and is listed then.
    std::string now = drives_signature();
    if (signature_ && *signature_ == now)
        return std::nullopt;
    std::optional<std::vector<DumperDrive>> dumpers = list_dumper_drives_unless_busy();
    // While the device is busy the old signature stays, and the next call tries again.
    if (dumpers) {
        signature_ = std::move(now);
        dumpers_ = *dumpers;
    }
    return dumpers;
}

namespace {

std::vector<std::string> volumes_of(const std::vector<DumperDrive>& dumpers) {
    std::vector<std::string> volumes;
    for (const DumperDrive& dumper : dumpers)
        volumes.push_back(dumper.volume + '|' + dumper.mount_point);
    return volumes;
}

}  // namespace

NextCartridgeWait::NextCartridgeWait(const std::vector<DumperDrive>& dumpers)
    : there_(!dumpers.empty()), volumes_(volumes_of(dumpers)) {}

void NextCartridgeWait::saw(const std::vector<DumperDrive>& dumpers) {
    std::vector<std::string> now = volumes_of(dumpers);
    // A look with no dumpers empties volumes_, so the same volume coming back counts as new. Once
    // set, came_back_ stays set even if the drive leaves again.
    for (const std::string& volume : now) {
        if (std::find(volumes_.begin(), volumes_.end(), volume) == volumes_.end())
            came_back_ = true;
    }
    there_ = !dumpers.empty();
    volumes_ = std::move(now);
}

}  // namespace kestrel
