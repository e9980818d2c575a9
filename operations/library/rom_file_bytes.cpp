/*
 * Loads a ROM into memory by one of two ways, chosen by the file's name: an archive gives its
 * single image, another file is read directly, and a failure of either becomes an empty result
 * without its cause.
 */
#include "operations/library/rom_file_bytes.h"

#include <string>
#include <utility>

#include "device/whole_file.h"
#include "operations/library/image_archive.h"
#include "operations/library/image_files.h"

namespace kestrel {

std::optional<RomFileBytes> read_rom_file(const std::filesystem::path& rom) {
    const std::string path = rom.u8string();
    if (is_archive_name(path)) {
        const ImageFile image = single_archive_image(path, std::nullopt);
        if (image.failure)
            return std::nullopt;
        ImageBytes read = read_image(image);
        if (read.failure)
            return std::nullopt;
        return RomFileBytes{std::move(read.bytes), image.console};
    }
    // The size bound is the same for every extension; the console is looked up only after the
    // read.
    WholeFile file = read_whole_file(rom, kMdAddressSpace);
    if (file.failure || file.bytes.empty())
        return std::nullopt;
    return RomFileBytes{std::move(file.bytes), console_of_extension(path)};
}

}  // namespace kestrel
