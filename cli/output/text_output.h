#pragma once
// The results of kestrel-cli's commands as lines for a person. Every field an operation
// learns is worded here, in one function per result, so that a new field is one more line.

#include <string>
#include <vector>

#include "catalog/dat_library.h"
#include "catalog/printable_text.h"
#include "cli/output/report_values.h"
#include "cli/output/save_memory_record.h"
#include "operations/dumper/dumper_drives.h"
#include "operations/events.h"
#include "operations/identify/identify.h"

namespace kestrel::cli {

// One line per drive: "E:  /media/user/DUMPER  label \"DUMPER\"  firmware \"FW 1.0\"".
std::vector<std::string> drive_lines(const std::vector<DumperDrive>& drives);

// The dumper that answered: its label and firmware id.
std::vector<std::string> device_lines(const DeviceInformation& device);

// What identify learned of the cartridge, ending with the ROM size a dump would read.
std::vector<std::string> identification_lines(Console console, const Identification& found);
// What the dumper does not reach of an MD cartridge whose header declares `declared` bytes.
std::string unreachable_line(MdUnreachable part, std::uint32_t declared);

// The saved image: path, size, its hashes and what its checks found.
std::vector<std::string> saved_image_lines(const SavedImage& image);

// The same without the path line, for an image file verify read.
std::vector<std::string> image_check_lines(const SavedImage& image);

// What vouched for an image, as "Vouched for by:" names it.
std::string witness_text(DumpWitness witness);

// DAT files that could not be read, as the window lists them: "path:line: reason".
std::vector<std::string> dat_error_lines(const std::vector<DatError>& errors);

// The DAT folder, each DAT loaded (file, name, version, entries, consoles; whether it
// verifies nothing; the entries not read, the first three named with their lines) and
// each file left out. DAT texts are made printable.
std::vector<std::string> dat_library_lines(const std::string& folder, const DatLibrary& library);

// sram read: how the reads compared, the vault version and its SHA-1, and the save file.
std::vector<std::string> save_read_lines(const std::string& path, const SaveMemoryRecord& record);

// sram write: the backup, the layout the file was read as, and the save memory written.
std::vector<std::string> save_write_lines(const SaveMemoryRecord& record);

// "524288 bytes (512 KiB)"
std::string size_text(std::uint32_t bytes);

}  // namespace kestrel::cli
