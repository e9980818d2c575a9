#include "jobs/shelf_job.h"

#include "jobs/cartridge_title.h"
#include "jobs/job_steps.h"
#include "operations/library/hash_cache.h"
#include "operations/saves/save_vault.h"
#include "operations/shelf/shelf.h"

namespace {

using namespace kestrel;

QString witness_words(DumpWitness witness, const std::optional<DatVerified>& verified) {
    switch (witness) {
        case DumpWitness::Dat:
            return ShelfJob::tr("a DAT (%1)")
                .arg(verified ? shown_text(verified->dat_name) : QString());
        case DumpWitness::CatalogImageCrc:
            return ShelfJob::tr("the catalogue's image CRC-32");
        case DumpWitness::InternalChecksum:
            return ShelfJob::tr("the header's checksum");
        case DumpWitness::SecondRead:
            return ShelfJob::tr("a second read that matched");
        case DumpWitness::Nothing:
            break;
    }
    return ShelfJob::tr("nothing, read once");
}

QString vouched_words(const ShelfResult& result) {
    const DumpWitness witness = result.witness.value_or(DumpWitness::Nothing);
    return witness_verifies(witness)
               ? ShelfJob::tr("verified by %1").arg(witness_words(witness, result.verified))
               : ShelfJob::tr("not verified: vouched for by %1")
                     .arg(witness_words(witness, result.verified));
}

QString verdict(const ShelfResult& result) {
    const QString path = utf8_text(result.path);
    switch (result.outcome) {
        case ShelfOutcome::Stored:
            return ShelfJob::tr("Shelf: stored %1, %2").arg(path, vouched_words(result));
        case ShelfOutcome::AlreadyThere:
            return ShelfJob::tr("Shelf: already there: %1, %2; nothing stored")
                .arg(path, vouched_words(result));
        case ShelfOutcome::SizeNotGiven:
            return ShelfJob::tr(
                "Shelf: not dumped: nothing states the cartridge's size and none was confirmed");
        case ShelfOutcome::NotStored:
            return ShelfJob::tr(
                "Shelf: the image could not be named in the library; nothing "
                "stored");
        case ShelfOutcome::LibraryMissing:
            return ShelfJob::tr("Shelf: the library folder could not be made. ") +
                   file_cause_line<ShelfJob>(result.library_error);
        default:
            // The dump's own lines said what went wrong, the contacts' diagnosis with them.
            return ShelfJob::tr("Shelf: failed; nothing stored");
    }
}

// What became of the cartridge's save memory, as one log line; empty when none was read.
QString save_words(const std::optional<SaveMemoryResult>& save, std::uint32_t unsettled,
                   const FileError& vault_cause) {
    if (!save)
        return {};
    const QString version = QString::fromStdString(save->version);
    switch (save->outcome) {
        case SaveMemoryOutcome::Done:
            return ShelfJob::tr("Shelf: save kept in the vault as version %1").arg(version);
        case SaveMemoryOutcome::Unstable:
            return ShelfJob::tr(
                       "Shelf: save kept in the vault as version %1, marked unstable: "
                       "%2 bytes never read the same")
                .arg(version)
                .arg(unsettled);
        case SaveMemoryOutcome::NoSaveMemory:
            return ShelfJob::tr("Shelf: no save memory");
        case SaveMemoryOutcome::VaultFailed:
            return ShelfJob::tr("Shelf: the save could not be kept in the vault. ") +
                   file_cause_line<ShelfJob>(vault_cause);
        case SaveMemoryOutcome::Canceled:
            return ShelfJob::tr("Shelf: save not read: canceled");
        default:
            return ShelfJob::tr("Shelf: the save memory could not be read");
    }
}

}  // namespace

ShelfJob::ShelfJob(QObject* parent) : QThread(parent) {
    kestrel::register_diagnosis_signal();
}

void ShelfJob::canceled() {
    cancel_flag = 1;
}

void ShelfJob::run() {
    cancel_flag = 0;
    ShelfRequest request;
    request.console = console;
    request.library = file_system_path(file_name);
    request.dats = dats;
    request.second_read = second_read;
    request.form = form;
    // The images already in the library are known again without being read.
    const kestrel::HashCacheOpening cache =
        kestrel::HashCache::open(kestrel::HashCache::default_file());
    if (!cache.cache)
        emit log(tr("Shelf: the hash cache could not be opened (%1): the images already in "
                    "the library are read")
                     .arg(QString::fromStdString(cache.failure)));
    request.hash_cache = cache.cache.get();
    request.canceled = [this] { return cancel_flag || isInterruptionRequested(); };
    request.confirm_size = [this](const Identification&) {
        return confirm_size ? confirm_size() : std::nullopt;
    };
    request.title = [this](const Identification& found,
                           const std::optional<DatVerified>& verified) {
        return library_image_title(console, found, verified);
    };
    const auto piece_end = [](const PieceRead& piece) {
        return std::min(piece.offset + piece.length, piece.size);
    };
    const ShelfResult result = shelve_cartridge(request, [&](const Event& event) {
        if (log_identify_event(*this, event))
            return;
        // The image waits under a name of its own until it is checked; the verdict names
        // its file.
        if (const auto* saved = std::get_if<ImageSaved>(&event)) {
            emit log(tr("Image read into the library folder %1; it is named once checked.")
                         .arg(file_name));
            log_saved_image_hashes(*this, *saved);
            return;
        }
        report_dump_event(*this, event, piece_end);
    });
    if (result.dump.record) {
        FileError cause;
        if (!append_dump_record(default_history_file(), *result.dump.record, cause))
            emit log(tr("The dump could not be added to the history. ") +
                     file_cause_line<ShelfJob>(cause));
    }
    emit log(verdict(result));
    std::uint32_t unsettled = 0;
    FileError vault_cause;
    const std::optional<SaveMemoryResult> save =
        shelve_save(result, console, default_save_vault_folder(), default_history_file(),
                    request.canceled, [&](const SaveMemoryEvent& event) {
                        if (const auto* reads = std::get_if<SaveReadsCompared>(&event))
                            unsettled = reads->unsettled_bytes;
                        if (const auto* not_stored = std::get_if<SaveVersionNotStored>(&event))
                            vault_cause = not_stored->cause;
                    });
    const QString save_line = save_words(save, unsettled, vault_cause);
    if (!save_line.isEmpty())
        emit log(save_line);
    const bool kept = image_kept(result.outcome);
    emit cartridge_done(static_cast<int>(result.outcome),
                        kept && result.witness && witness_verifies(*result.witness));
    emit set_progress(1, 1);
    emit error(kept ? 1 : 0);
}
