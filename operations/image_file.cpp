#include "operations/image_file.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

namespace kestrel {
namespace {

// The largest image a cartridge of the console can hold: its address space.
std::uint64_t largest_image(Console console) {
    return console == Console::MD ? 16u * 1024 * 1024 : 4u * 1024 * 1024;
}

ImageFile failed(VerifyFailure failure) {
    return {{}, failure};
}

}  // namespace

ImageFile read_image_file(const std::string& path, Console console) {
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return failed(VerifyFailure::Missing);
    if (error)
        return failed(VerifyFailure::ReadFailed);
    if (status.type() != std::filesystem::file_type::regular)
        return failed(VerifyFailure::NotAFile);
    const std::uintmax_t length = std::filesystem::file_size(file, error);
    if (error)
        return failed(VerifyFailure::ReadFailed);
    if (length > largest_image(console))
        return failed(VerifyFailure::TooLarge);
    if (length == 0)
        return failed(VerifyFailure::Empty);

    ImageFile image;
    try {
        image.bytes.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return failed(VerifyFailure::OutOfMemory);
    }
    std::ifstream in(file, std::ios::binary);
    // One byte more than the size said: a file that grew meanwhile is not the one measured.
    char extra = 0;
    if (!in.read(reinterpret_cast<char*>(image.bytes.data()),
                 static_cast<std::streamsize>(length)) ||
        in.read(&extra, 1))
        return failed(VerifyFailure::ReadFailed);
    return image;
}

}  // namespace kestrel
