/*
 * Takes a cartridge from identification to a named image in a library folder, with separate steps
 * for its save memory and for counting results. The main function prepares the library,
 * identifies, fixes the size, dumps to a temporary path and has the image shelved under its title;
 * a stage that fails before shelving sets the outcome and returns. The result it fills is what the
 * save step and the tally work from, and both check whether the image was kept.
 */
#include "operations/shelf/shelf.h"

#include <filesystem>
#include <system_error>
#include <variant>

#include "operations/safe_file_name.h"
#include "operations/saves/save_memory_read.h"

namespace kestrel {

namespace {

ShelfOutcome identify_failure(const Identification& found) {
    if (found.dumper_in_use)
        return ShelfOutcome::DumperInUse;
    if (found.canceled)
        return ShelfOutcome::Canceled;
    return ShelfOutcome::NoDumper;
}

ShelfOutcome dump_failure(DumpOutcome outcome) {
    switch (outcome) {
        case DumpOutcome::NoDevice:
            return ShelfOutcome::NoDumper;
        case DumpOutcome::DumperInUse:
            return ShelfOutcome::DumperInUse;
        case DumpOutcome::Canceled:
            return ShelfOutcome::Canceled;
        // Every other outcome counts as a failed dump. Saved does not get here, because the caller
        // asks only after ruling it out.
        default:
            return ShelfOutcome::DumpFailed;
    }
}

std::string absolute_path(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::u8path(path), error);
    // When the path cannot be made absolute, it is recorded as given.
    return error ? path : absolute.u8string();
}

}  // namespace

ShelfResult shelve_cartridge(const ShelfRequest& request, const EventSink& events) {
    ShelfResult result;
    // The library folder comes first, so a missing one is reported before any work on the
    // cartridge begins.
    if (!make_folder(request.library, result.library_error)) {
        result.outcome = ShelfOutcome::LibraryMissing;
        return result;
    }
    result.found =
        identify_cartridge(request.console, events, request.dats, {kDumperWait, request.canceled});
    if (!result.found.device_found) {
        result.outcome = identify_failure(result.found);
        return result;
    }
    // A size found by identification wins; the callback is asked only when there is none, and may
    // decline as well. Zero is refused from either source.
    std::optional<std::uint32_t> size = result.found.rom_size;
    if (!size && request.confirm_size)
        size = request.confirm_size(result.found);
    if (!size || *size == 0) {
        result.outcome = ShelfOutcome::SizeNotGiven;
        return result;
    }
    result.size = *size;

    DumpRequest dump{request.console, *size, temporary_image_path(request.library),
                     request.canceled};
    dump.dats = request.dats;
    dump.second_read = request.second_read;
    dump.sms_mapper = result.found.sms_mapper;
    // Called twice for a TorrentZip: before the dump without a DAT match, and after it with
    // whatever match the dump reported.
    const auto title_of = [&](const std::optional<DatVerified>& verified) {
        return request.title ? request.title(result.found, verified) : std::string();
    };
    // The entry name is part of the dump request, so it has to be chosen before any DAT match is
    // known.
    if (request.form == ImageForm::TorrentZip)
        dump.archive_entry = image_entry_name(request.console, title_of(std::nullopt));
    // Picks the DAT match and the witness out of the passing events, as the title and the tally
    // need them later, and still forwards every event to the caller.
    result.dump = dump_rom(dump, [&](const Event& event) {
        if (const auto* verified = std::get_if<DatVerified>(&event))
            result.verified = *verified;
        if (const auto* vouched = std::get_if<DumpVouched>(&event))
            result.witness = vouched->witness;
        events(event);
    });
    if (result.dump.outcome != DumpOutcome::Saved) {
        result.outcome = dump_failure(result.dump.outcome);
        return result;
    }
    std::string title = title_of(result.verified);
    // For a TorrentZip the matched DAT game's name replaces the title, unless safe_file_name
    // leaves nothing of it.
    if (request.form == ImageForm::TorrentZip && result.verified &&
        !safe_file_name(result.verified->game).empty())
        title = result.verified->game;
    const ShelvedImage shelved =
        shelve_image(request.library, dump.path, request.console, title, *size,
                     result.dump.hashes.sha1, request.form, request.hash_cache);
    result.path = shelved.path;
    result.outcome = shelved.how == Shelved::Stored         ? ShelfOutcome::Stored
                     : shelved.how == Shelved::AlreadyThere ? ShelfOutcome::AlreadyThere
                                                            : ShelfOutcome::NotStored;
    // The dump's record was made before the image had its final place, so it is brought up to date
    // here: marked as failed when shelving failed, otherwise given the final path.
    if (result.dump.record) {
        if (shelved.how == Shelved::NotStored) {
            result.dump.record->outcome = RecordedOutcome::Failed;
            result.dump.record->failure = "not_named";
        } else {
            result.dump.record->path = absolute_path(shelved.file);
            result.dump.record->already_there = shelved.how == Shelved::AlreadyThere;
        }
    }
    return result;
}

std::optional<SaveMemoryResult> shelve_save(const ShelfResult& shelved, Console console,
                                            const std::filesystem::path& vault,
                                            const std::filesystem::path& history,
                                            const CancelCheck& canceled,
                                            const SaveMemoryEventSink& events) {
    // Without a kept image the save memory is not read at all.
    if (!image_kept(shelved.outcome))
        return std::nullopt;
    SaveMemoryReadRequest request;
    request.console = console;
    request.md.rom_size = shelved.size;
    request.vault = vault;
    request.history = history;
    request.canceled = canceled;
    return read_save_memory(request, events);
}

// Whatever is neither stored nor already there counts as failed, a canceled run included. A
// verified image is counted in addition to one of the first two, so the four numbers do not add up
// to the number of cartridges.
void ShelfTally::count(const ShelfResult& result) {
    if (result.outcome == ShelfOutcome::Stored)
        ++dumped;
    else if (result.outcome == ShelfOutcome::AlreadyThere)
        ++already_there;
    else
        ++failed;
    if (image_kept(result.outcome) && result.witness && witness_verifies(*result.witness))
        ++verified;
}

}  // namespace kestrel
