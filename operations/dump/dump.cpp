#include "operations/dump/dump.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "cartridge/md_header.h"
#include "cartridge/md_text.h"
#include "cartridge/sms_header.h"
#include "device/atomic_file.h"
#include "device/device_link.h"
#include "device/image_hashes.h"
#include "kestrel_version.h"
#include "operations/diagnosis/contact_diagnosis.h"
#include "operations/diagnosis/single_read_check.h"
#include "operations/dump/image_checks.h"
#include "operations/dump/rom_pieces.h"
#include "operations/dump/settle_reads.h"
#include "operations/dump_buffer.h"
#include "operations/dumper/device_session.h"
#include "operations/dumper/dumper_hold.h"
#include "operations/identify/sms_mapper_probe.h"
#include "operations/safe_file_name.h"
#include "operations/torrentzip/torrentzip_writer.h"

namespace kestrel {
namespace {

// The image file and its hashes, both following the reads. The writes of the pieces run on a
// thread of their own and the hashing on two more (ImageHasher), so the reads never wait for
// either; once the last piece is written, the writer flushes the file to the disk while the
// hashing catches up and the checks or a second read go on. A file that cannot be made or
// written is only reported once every piece has been read, as a failed save. An image that
// goes into an archive is only hashed here: the archive is written whole (save_whole_image).
class ImageOutput {
  public:
    // Writes (unless `path` is empty) and hashes the parts of the pieces handed over that lie
    // in the first `size` bytes of `image`, which outlives the object.
    ImageOutput(const std::string& path, const std::uint8_t* image, std::uint32_t size)
        : image_(image),
          size_(size),
          streamed_(!path.empty()),
          ok_(!streamed_ || file_.open(path)) {
        drained_ = !streamed_;
        if (streamed_)
            writer_ = std::thread([this] { write_pieces(); });
    }
    // Waits for the writer; a file never committed is removed, and not flushed first. The
    // hashes of an image never finished are dropped.
    ~ImageOutput() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            abandoned_ = true;
        }
        stop();
    }
    ImageOutput(const ImageOutput&) = delete;
    ImageOutput& operator=(const ImageOutput&) = delete;

    // Hands over a piece just read; its bytes in the image stay as they are from now on.
    void add(const RomPiece& piece) {
        if (piece.offset >= size_)
            return;
        const std::uint32_t length = std::min(piece.length, size_ - piece.offset);
        hasher_.update(image_ + piece.offset, length);
        if (!streamed_)
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(Span{piece.offset, length});
        }
        changed_.notify_all();
    }

    // No more pieces: waits until every piece handed over is written (the flush follows on the
    // writer's thread, the hashing on its own); whether the file has taken them all.
    bool finish_writing() {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return drained_; });
        return ok_;
    }

    // After finish_writing(): the hashes of the image, once every piece is hashed.
    const ImageHashes& hashes() {
        if (!hashes_)
            hashes_ = hasher_.finish();
        return *hashes_;
    }

    // After finish_writing(): waits for the flush and puts the image in place; false when any
    // write, the flush or the commit failed.
    bool commit() {
        stop();
        return ok_ && flushed_ && file_.commit();
    }
    // After a failed finish_writing() or commit(): why the file failed.
    const FileError& error() const { return file_.error(); }

  private:
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
        if (writer_.joinable())
            writer_.join();
    }

    void write_pieces() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !pending_.empty() || finished_; });
            if (pending_.empty() || abandoned_)
                break;
            const Span span = pending_.front();
            pending_.pop_front();
            lock.unlock();
            ok_ = ok_ && file_.write(image_ + span.offset, span.length);
            lock.lock();
        }
        drained_ = true;
        const bool flush = ok_ && !abandoned_;
        lock.unlock();
        changed_.notify_all();
        // The image is whole: on its way to the disk while the caller decides about it.
        if (flush)
            flushed_ = file_.flush();
    }

    const std::uint8_t* image_;
    std::uint32_t size_;
    const bool streamed_;  // the pieces are written to the file
    AtomicFile file_;
    bool ok_;                            // the writer's until drained_
    bool flushed_ = false;               // the writer's until it ends
    ImageHasher hasher_;                 // the caller's; it hashes on threads of its own
    std::optional<ImageHashes> hashes_;  // the caller's, once hashed
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Span> pending_;  // written by the writer in order
    bool finished_ = false;     // no more pieces come
    bool drained_ = false;      // every piece handed over is written
    bool abandoned_ = false;    // the file will not be committed: no more writes, no flush
    std::thread writer_;        // started once everything it uses is in place
};

// Reads every piece of the dump into `image`, reporting each and calling `arrived` with it;
// reports and returns how the dump ends when a read fails or a cancel request comes.
template <class Arrived>
std::optional<DumpOutcome> read_pieces(const DumpRequest& request, std::uint8_t* image, bool second,
                                       const EventSink& events, Arrived arrived) {
    const SmsMapper mapper = request.sms_mapper.value_or(SmsMapper::Sega);
    for (const RomPiece& piece : rom_pieces(request.console, request.rom_size, mapper)) {
        if (!read_rom_piece(request.console, piece, image, mapper)) {
            events(ReadFailed{piece.offset});
            return DumpOutcome::ReadFailed;
        }
        arrived(piece);
        events(PieceRead{piece.offset, piece.length, request.rom_size, second});
        if (request.canceled && request.canceled()) {
            events(DumpCanceled{});
            return DumpOutcome::Canceled;
        }
    }
    return std::nullopt;
}

// How a second read of the cartridge went.
struct SecondReadResult {
    std::optional<DumpOutcome> ended;  // it failed, was cancelled or found no memory
    std::uint32_t differing = 0;       // bytes that read differently the second time
    std::uint32_t first_difference = 0;
    std::optional<DumpBuffer> image;  // what it read, when it read every piece
};

// Reads the cartridge a second time into memory of its own and compares it with the first
// `request.rom_size` bytes of `image`.
SecondReadResult read_again(const DumpRequest& request, const std::uint8_t* image,
                            std::uint32_t buffer_size, const EventSink& events) {
    const std::uint32_t size = request.rom_size;
    events(SecondReadStarted{size});
    DumpBuffer again(buffer_size);
    SecondReadResult result;
    if (!again.valid()) {
        events(OutOfMemory{});
        result.ended = DumpOutcome::OutOfMemory;
        return result;
    }
    result.ended = read_pieces(request, again.data(), true, events, [&](const RomPiece& piece) {
        const std::uint32_t piece_end = std::min(piece.offset + piece.length, size);
        // A piece that reads the same, as nearly all do, is cleared by one memcmp; only one
        // that differs is gone through byte by byte.
        if (piece_end <= piece.offset ||
            std::memcmp(again.data() + piece.offset, image + piece.offset,
                        piece_end - piece.offset) == 0)
            return;
        for (std::uint32_t i = piece.offset; i < piece_end; ++i) {
            if (again.data()[i] != image[i] && result.differing++ == 0)
                result.first_difference = i;
        }
    });
    if (!result.ended)
        result.image.emplace(std::move(again));
    return result;
}

// What the history keeps of a dump that has begun to read the cartridge; its outcome, its
// hashes and what the checks found are added as the dump goes on.
DumpRecord begin_record(const DumpRequest& request) {
    DumpRecord record;
    record.console = request.console;
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::u8path(request.path), error);
    record.path = error ? request.path : absolute.u8string();
    record.size = request.rom_size;
    const DeviceInformation device = device_information();
    record.dumper_label = device.label;
    record.dumper_firmware = device.firmware_id;
    record.kestrel_version = KESTREL_VERSION;
    return record;
}

// The header's title and serial, as UTF-8.
void add_header(DumpRecord& record, const std::uint8_t* image, std::uint32_t size) {
    if (record.console == Console::MD) {
        if (const std::optional<MdHeader> header = parse_md_header(image, size)) {
            const std::string& raw =
                header->overseas_title.empty() ? header->domestic_title : header->overseas_title;
            record.title = md_text_to_utf8(raw).value_or(std::string());
            record.serial = md_text_to_utf8(header->serial).value_or(std::string());
        }
    } else if (const std::optional<SmsHeader> header = parse_sms_header(image, size)) {
        if (header->product_code)
            record.serial = std::to_string(*header->product_code);
    }
}

DumpResult end(DumpOutcome outcome, std::optional<DumpRecord> record = std::nullopt,
               const char* failure = "") {
    if (record) {
        record->time = utc_time_now();
        record->outcome = outcome == DumpOutcome::Saved      ? RecordedOutcome::Saved
                          : outcome == DumpOutcome::Unstable ? RecordedOutcome::Unstable
                                                             : RecordedOutcome::Failed;
        record->failure = failure;
    }
    return {outcome, record && record->hashes ? *record->hashes : ImageHashes{}, std::move(record)};
}

// Why a dump that read the cartridge ended without an image, as the history names it.
const char* failure_name(DumpOutcome outcome) {
    switch (outcome) {
        case DumpOutcome::ReadFailed:
            return "read_failed";
        case DumpOutcome::Canceled:
            return "canceled";
        case DumpOutcome::OutOfMemory:
            return "out_of_memory";
        case DumpOutcome::SaveFailed:
            return "save_failed";
        default:
            return "";
    }
}

// Reports a saved image and what the checks found of it, last what vouched for it.
void report_saved(std::uint32_t size, const ImageHashes& hashes, const ImageChecks& checked,
                  const DumpRecord& record, DumpWitness witness, const EventSink& events) {
    events(ImageSaved{size, hashes});
    events(checked.checksum);
    if (checked.catalog)
        events(*checked.catalog);
    if (record.dat)
        events(*record.dat);
    for (const DatConflictFound& conflict : record.conflicts)
        events(conflict);
    events(DumpVouched{witness});
}

// Saves the whole image at once to the request's path: as the one entry of a TorrentZip
// archive when the request asks for one (its name noted in `record`), else as a plain image.
// False, with the cause, when nothing was saved.
bool save_whole_image(const DumpRequest& request, const std::uint8_t* image, std::uint32_t size,
                      const DatLookup& dat, DumpRecord& record, FileError& cause) {
    if (request.archive_entry.empty()) {
        AtomicFile file;
        if (file.open(request.path) && file.write(image, size) && file.commit())
            return true;
        cause = file.error();
        return false;
    }
    std::string entry = dat.match ? safe_file_name(dat.match->entry->rom) : std::string();
    if (entry.empty())
        entry = request.archive_entry;
    record.entry = entry;
    return save_torrentzip(request.path, {{entry, image, size}}, cause);
}

// Bytes re-read at once where two reads differ: one sector, so that little is read again
// (each unit settles on its own, whatever else the piece holds), and a whole number of
// them fills every piece of a dump.
constexpr std::uint32_t kSettlePieceBytes = 512;

// Two reads differed: diagnoses them, reads again the small pieces that differed until
// their units settle, and saves the settled image in place of the first read (`first` is dropped,
// its file never committed) when a DAT or the checksum vouches for it. The vote itself
// vouches for nothing: a settled image nothing knows is not saved.
DumpResult settle_and_save(const DumpRequest& request, const std::uint8_t* image,
                           const std::uint8_t* again, std::optional<ImageOutput>& first,
                           DumpRecord record, const SecondReadDiffers& differs,
                           const EventSink& events) {
    const std::uint32_t size = request.rom_size;
    const Console console = request.console;
    const Diagnosis diagnosis = diagnose_reads(console, image, again, size);
    record.suspects = diagnosis.suspects;
    events(ReadsDiagnosed{diagnosis, false});

    // The device link reads straight into aligned memory only: each re-read lands here first.
    DumpBuffer scratch(kSettlePieceBytes);
    if (!scratch.valid()) {
        events(OutOfMemory{});
        return end(DumpOutcome::OutOfMemory, std::move(record), "out_of_memory");
    }
    SettleLimits limits;
    limits.piece_bytes = kSettlePieceBytes;
    limits.unit_bytes = console == Console::MD ? 2 : 1;
    const SettleResult settled = settle_reads(
        image, again, size,
        [&](std::uint32_t offset, std::uint32_t length, std::uint8_t* out) {
            if (!read_rom_range(console, size, offset, length, scratch.data(),
                                request.sms_mapper.value_or(SmsMapper::Sega)))
                return false;
            std::memcpy(out, scratch.data(), length);
            return true;
        },
        limits);
    record.settle_rereads = settled.rereads;
    record.settle_pieces = settled.pieces;
    if (settled.outcome == SettleOutcome::ReadFailed) {
        events(ReadFailed{settled.failed_offset});
        return end(DumpOutcome::ReadFailed, std::move(record), "read_failed");
    }
    if (settled.outcome == SettleOutcome::NeverAgreed) {
        events(ReadsNotSettled{settled.rereads, settled.pieces, settled.failed_offset});
        events(differs);
        return end(DumpOutcome::Unstable, std::move(record));
    }
    record.settled = true;
    events(ReadsSettled{settled.rereads, settled.pieces});

    const std::uint8_t* bytes = settled.image.data();
    ImageHasher hasher;
    hasher.update(bytes, size);
    const ImageHashes hashes = hasher.finish();
    const DatLookup dat = request.dats ? request.dats->lookup(console, size, hashes) : DatLookup{};
    const ImageChecks checked = check_image(console, bytes, size, hashes.crc32);
    const DumpWitness witness = witness_of(checked, dat);
    if (witness == DumpWitness::Nothing) {
        events(differs);
        return end(DumpOutcome::Unstable, std::move(record));
    }
    record.hashes = hashes;
    record.title.clear();
    record.serial.clear();
    add_header(record, bytes, size);
    record.dat.reset();
    if (dat.match)
        record.dat = dat_verified(*dat.match);
    record.conflicts.clear();
    for (const DatConflict& conflict : dat.conflicts)
        record.conflicts.push_back(dat_conflict_found(conflict));

    // The first read's file is dropped unwritten to its path; the settled image goes in
    // through a file of its own, whole and flushed before it takes the path.
    first.reset();
    FileError cause;
    if (!save_whole_image(request, bytes, size, dat, record, cause)) {
        events(SaveFailed{cause});
        return end(DumpOutcome::SaveFailed, std::move(record), "save_failed");
    }
    record.vouched_by = witness;
    report_saved(size, hashes, checked, record, witness, events);
    return end(DumpOutcome::Saved, std::move(record));
}

// What the image's MD header says the device does not reach; none for SMS or a header that
// says nothing of it.
std::optional<CartridgeNotWhollyReachable> md_reach(Console console, const std::uint8_t* image,
                                                    std::uint32_t size) {
    if (console != Console::MD)
        return std::nullopt;
    const std::optional<MdHeader> header = parse_md_header(image, size);
    const std::optional<MdUnreachable> part = header ? md_unreachable(*header) : std::nullopt;
    if (!part)
        return std::nullopt;
    return CartridgeNotWhollyReachable{*part, header->rom_size.value_or(0), size};
}

// The request with the SMS mapper it names, or the one found on the cartridge.
DumpRequest with_mapper(const DumpRequest& asked, const EventSink& events) {
    DumpRequest request = asked;
    if (request.console != Console::SMS || request.sms_mapper)
        return request;
    reset_sms_paging();
    const SmsMapperFinding found = find_sms_mapper();
    request.sms_mapper = found.mapper;
    if (found.mapper != SmsMapper::Sega)
        events(SmsMapperFound{found.mapper, {}});
    return request;
}

}  // namespace

DumpResult dump_rom(const DumpRequest& asked, const EventSink& events) {
    const DumperHold dumper({asked.dumper_wait, asked.canceled}, events);
    if (dumper.outcome() == DumperHoldOutcome::Canceled)
        events(DumpCanceled{});
    if (dumper.outcome() != DumperHoldOutcome::Held)
        return end(dumper.outcome() == DumperHoldOutcome::InUse      ? DumpOutcome::DumperInUse
                   : dumper.outcome() == DumperHoldOutcome::Canceled ? DumpOutcome::Canceled
                                                                     : DumpOutcome::NoDevice);

    const DumpRequest request = with_mapper(asked, events);
    const std::uint32_t size = request.rom_size;
    const std::uint32_t buffer_size =
        image_buffer_size(request.console, size, request.sms_mapper.value_or(SmsMapper::Sega));
    DumpBuffer image(buffer_size);
    if (!image.valid()) {
        events(OutOfMemory{});
        return end(DumpOutcome::OutOfMemory);
    }

    // The writer's thread is a resource like the image's memory: without it, nothing runs.
    std::optional<ImageOutput> writer;
    try {
        writer.emplace(request.archive_entry.empty() ? request.path : std::string(), image.data(),
                       size);
    } catch (const std::system_error&) {
        events(OutOfMemory{});
        return end(DumpOutcome::OutOfMemory);
    }
    ImageOutput& output = *writer;
    DumpRecord record = begin_record(request);
    events(DumpStarted{size});
    if (auto ended = read_pieces(request, image.data(), false, events,
                                 [&](const RomPiece& piece) { output.add(piece); }))
        return end(*ended, std::move(record), failure_name(*ended));
    const bool written = output.finish_writing();
    // An image that cannot be saved is not worth a second read. One asked for every time needs
    // nothing of the first read's hashes or checks: it begins at once, and the hashing of the
    // first read finishes behind it.
    std::optional<SecondReadResult> second;
    if (written && request.second_read == SecondRead::Always)
        second.emplace(read_again(request, image.data(), buffer_size, events));
    const ImageHashes& hashes = output.hashes();
    record.hashes = hashes;
    add_header(record, image.data(), size);
    // Past 4 MiB the bus shows no bank of the cartridge's own: such an image is never whole.
    if (const auto reach = md_reach(request.console, image.data(), size)) {
        record.incomplete = reach->part == MdUnreachable::RomPast4MiB;
        events(*reach);
    }

    const DatLookup dat =
        request.dats ? request.dats->lookup(request.console, size, hashes) : DatLookup{};
    if (dat.match)
        record.dat = dat_verified(*dat.match);
    for (const DatConflict& conflict : dat.conflicts)
        record.conflicts.push_back(dat_conflict_found(conflict));
    // The checks decide on a second read only when no DAT knows the image and it is read again
    // when unverified. Otherwise they run beside the second read and the save.
    const bool checks_decide = request.second_read == SecondRead::WhenUnverified && !dat.match;
    const std::shared_future<ImageChecks> checks =
        std::async(checks_decide ? std::launch::deferred : std::launch::async, check_image,
                   request.console, image.data(), size, hashes.crc32)
            .share();
    const bool twice = request.second_read == SecondRead::Always ||
                       (checks_decide && witness_of(checks.get(), dat) == DumpWitness::Nothing);

    if (written && twice) {
        if (!second)
            second.emplace(read_again(request, image.data(), buffer_size, events));
        if (second->ended)
            return end(*second->ended, std::move(record), failure_name(*second->ended));
        if (second->differing != 0) {
            record.second_read = RecordedSecondRead::Differing;
            record.differing_bytes = second->differing;
            record.first_difference = second->first_difference;
            return settle_and_save(
                request, image.data(), second->image->data(), writer, std::move(record),
                SecondReadDiffers{second->differing, second->first_difference}, events);
        }
        record.second_read = RecordedSecondRead::Equal;
        // A stuck line reads the same wrong value every time: the second read vouches only
        // for an image that names none on its own.
        if (witness_of(checks.get(), dat) == DumpWitness::Nothing) {
            Diagnosis alone = diagnose_image(request.console, image.data(), size);
            if (!second_read_can_vouch(alone.suspects)) {
                record.suspects = alone.suspects;
                events(ReadsDiagnosed{std::move(alone), true});
                return end(DumpOutcome::Unstable, std::move(record));
            }
        }
    }

    // An archive is written now, whole: the streamed file was never made.
    FileError cause;
    bool saved = false;
    if (request.archive_entry.empty()) {
        saved = output.commit();
        cause = output.error();
    } else {
        saved = save_whole_image(request, image.data(), size, dat, record, cause);
    }
    if (!saved) {
        events(SaveFailed{cause});
        return end(DumpOutcome::SaveFailed, std::move(record), "save_failed");
    }
    const ImageChecks& checked = checks.get();
    DumpWitness witness = witness_of(checked, dat);
    if (twice && witness == DumpWitness::Nothing)
        witness = DumpWitness::SecondRead;
    record.vouched_by = witness;
    report_saved(size, hashes, checked, record, witness, events);
    return end(DumpOutcome::Saved, std::move(record));
}

}  // namespace kestrel
