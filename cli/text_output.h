#pragma once
// The results of kestrel-cli's commands as lines for a person. Every field an operation
// learns is worded here, in one function per result, so that a new field is one more line.

#include <string>
#include <vector>

#include "cli/report_values.h"
#include "operations/dumper_drives.h"
#include "operations/events.h"
#include "operations/identify.h"

namespace kestrel::cli {

// One line per drive: "E:  /media/user/DUMPER  label \"DUMPER\"  firmware \"FW 1.0\"".
std::vector<std::string> drive_lines(const std::vector<DumperDrive>& drives);

// The dumper that answered: its label and firmware id.
std::vector<std::string> device_lines(const DeviceInformation& device);

// What identify learned of the cartridge, ending with the ROM size a dump would read.
std::vector<std::string> identification_lines(Console console, const Identification& found);

// The saved image: path, size and CRC-32.
std::vector<std::string> saved_image_lines(const SavedImage& image);

// "524288 bytes (512 KiB)"
std::string size_text(std::uint32_t bytes);

}  // namespace kestrel::cli
