#include "operations/dump.h"

#include <algorithm>
#include <mutex>

#include "device/atomic_file.h"
#include "device/checksums.h"
#include "device/device_link.h"
#include "operations/device_session.h"
#include "operations/dump_buffer.h"
#include "operations/image_checks.h"
#include "operations/rom_pieces.h"

namespace kestrel {
namespace {

// The image file, written as the pieces arrive. A file that cannot be made or written is
// only reported once every piece has been read, as a failed save.
class ImageOutput {
  public:
    explicit ImageOutput(const std::string& path) : ok_(file_.open(path)) {}

    // Writes the part of a piece that belongs to an image of `size` bytes.
    void write(const std::uint8_t* image, const RomPiece& piece, std::uint32_t size) {
        if (piece.offset >= size)
            return;
        const std::uint32_t length = std::min(piece.length, size - piece.offset);
        crc_ = crc32_update(crc_, image + piece.offset, length);
        ok_ = ok_ && file_.write(image + piece.offset, length);
    }

    // Puts the image in place; false when any write or the commit failed.
    bool commit() { return ok_ && file_.commit(); }
    std::uint32_t crc() const { return crc_; }

  private:
    AtomicFile file_;
    bool ok_;
    std::uint32_t crc_ = 0;
};

DumpResult end(DumpOutcome outcome, std::uint32_t crc = 0) {
    return {outcome, crc};
}

}  // namespace

DumpResult dump_rom(const DumpRequest& request, const EventSink& events) {
    std::lock_guard<std::mutex> device_in_use(device_lock());
    if (!find_dumper(events))
        return end(DumpOutcome::NoDevice);

    const std::uint32_t size = request.rom_size;
    DumpBuffer image(image_buffer_size(request.console, size));
    if (!image.valid()) {
        events(OutOfMemory{});
        return end(DumpOutcome::OutOfMemory);
    }

    ImageOutput output(request.path);
    events(DumpStarted{size});
    for (const RomPiece& piece : rom_pieces(request.console, size)) {
        if (!read_rom_piece(request.console, piece, image.data())) {
            events(ReadFailed{piece.offset});
            return end(DumpOutcome::ReadFailed);
        }
        output.write(image.data(), piece, size);
        events(PieceRead{piece.offset, piece.length, size});
        if (request.canceled && request.canceled()) {
            events(DumpCanceled{});
            return end(DumpOutcome::Canceled);
        }
    }

    const ImageChecks checks = check_image(request.console, image.data(), size, output.crc());
    if (!output.commit()) {
        events(SaveFailed{});
        return end(DumpOutcome::SaveFailed);
    }
    events(ImageSaved{size, output.crc()});
    events(checks.checksum);
    if (checks.catalog)
        events(*checks.catalog);
    return end(DumpOutcome::Saved, output.crc());
}

}  // namespace kestrel
