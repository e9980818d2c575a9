/*
 * Carries one play from cartridge or ROM file to emulator and back, each step leaving its findings
 * in `state_` for the next. prepare() fills in the program, the image, the game and the save
 * file's starting bytes; take_save() compares the file with those bytes and sets `after`;
 * write_back() needs `after` and the mark in `cartridge`. A lock named after the game is taken
 * during prepare() and held until finish() or the session's end. Outcomes of the dumper, shelf and
 * save layers are translated into PlayOutcome here, while their full results stay in `state_` for
 * the front end to explain.
 */
#include "operations/play/play.h"

#include <algorithm>
#include <system_error>

#include "cartridge/md_header.h"
#include "catalog/dat_folder.h"
#include "device/whole_file.h"
#include "operations/dump/dump_history.h"
#include "operations/dump/image_checks.h"
#include "operations/dumper/dumper_hold.h"
#include "operations/library/image_files.h"
#include "operations/library/rom_file_bytes.h"
#include "operations/library/verify_image.h"
#include "operations/saves/rom_file_game.h"
#include "operations/saves/save_game.h"
#include "operations/saves/save_memory_read.h"
#include "operations/saves/save_memory_write.h"
#include "operations/saves/save_transfer.h"

namespace kestrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A save file or an image, whole: no more than a cartridge's address space, and a regular
// file alone (an emulator's folder is the user's: a FIFO there must not hold the session).
std::optional<Bytes> file_bytes(const std::filesystem::path& path) {
    // A missing, unreadable or oversized file all come back as none; take_save() reports that as a
    // missing save, and at the start of a play it means there was no file to compare with.
    WholeFile file = read_whole_file(path, kMdAddressSpace);
    if (file.failure)
        return std::nullopt;
    return std::move(file.bytes);
}

// The mark of an image's cartridge: its key window and its header.
std::optional<CartridgeMark> image_mark(Console console, const Bytes& image) {
    const std::optional<std::uint32_t> key =
        image_key_crc(console, image.data(), static_cast<std::uint32_t>(image.size()));
    if (!key)
        return std::nullopt;
    // The history is left empty so that earlier dumps have no say in the mark: it comes from the
    // image's bytes alone. The name is for messages and takes no part in same_as().
    const SaveGame game = save_game_of(console, image.data(), image.size(), DumpHistory{});
    return CartridgeMark{console, *key, game.serial, game.checksum, game.name};
}

// The files a library folder holds directly whose extension names the console.
std::vector<std::string> library_images(const std::filesystem::path& library, Console console) {
    std::vector<std::string> files;
    std::error_code error;
    // A folder that is missing or cannot be opened sets `error` and yields no entries, so a
    // library not yet made is simply an empty one.
    for (const auto& entry : std::filesystem::directory_iterator(library, error)) {
        const std::string path = entry.path().u8string();
        if (entry.is_regular_file(error) && console_of_extension(path) == console)
            files.push_back(path);
    }
    // Directory order is unspecified; sorting makes known_image() try the files in the same order
    // each time.
    std::sort(files.begin(), files.end());
    return files;
}

// The newest image of the cartridge in the history, then in the library, that a DAT, the
// catalogue or the checksum vouches for as it is now.
std::optional<PlayImage> known_image(const PlayRequest& request, const CartridgeMark& mark) {
    // Paths are gathered in order of preference, and a path met again is dropped, so a file dumped
    // repeatedly keeps the place of its newest record and is read once.
    std::vector<std::string> candidates;
    for (const DumpRecord& dump : read_dump_history(request.history).dumps) {  // newest first
        if (dump.console == mark.console && dump.outcome == RecordedOutcome::Saved &&
            std::find(candidates.begin(), candidates.end(), dump.path) == candidates.end())
            candidates.push_back(dump.path);
    }
    for (const std::string& file : library_images(request.library, mark.console)) {
        if (std::find(candidates.begin(), candidates.end(), file) == candidates.end())
            candidates.push_back(file);
    }
    for (const std::string& path : candidates) {
        // A record only says what the file once held, so each candidate is read again. One that is
        // gone, unreadable or another cartridge's is passed over, and the cheaper mark is compared
        // before the image is hashed and judged.
        const ImageBytes image = read_image_file(path, mark.console);
        if (image.failure)
            continue;
        const std::optional<CartridgeMark> its = image_mark(mark.console, image.bytes);
        if (!its || !its->same_as(mark))
            continue;
        const ImageHashes hashes = hash_image(image.bytes.data(), image.bytes.size());
        const ImageVerdict verdict = judge_image(mark.console, image.bytes, hashes, request.dats);
        if (witness_verifies(verdict.witness))
            return PlayImage{path, hashes, verdict.witness, false};
    }
    return std::nullopt;
}

// Called once image_kept() has said no; an outcome without a case of its own becomes DumpFailed,
// and the shelf's result in `state_.dump` keeps the detail.
PlayOutcome shelf_failure(ShelfOutcome outcome) {
    switch (outcome) {
        case ShelfOutcome::NoDumper:
            return PlayOutcome::NoDumper;
        case ShelfOutcome::DumperInUse:
            return PlayOutcome::DumperInUse;
        case ShelfOutcome::Canceled:
            return PlayOutcome::Canceled;
        case ShelfOutcome::SizeNotGiven:
            return PlayOutcome::SizeUnknown;
        default:
            return PlayOutcome::DumpFailed;
    }
}

// None means the dumper is held and the caller may go on.
std::optional<PlayOutcome> hold_failure(DumperHoldOutcome outcome) {
    switch (outcome) {
        case DumperHoldOutcome::Held:
            return std::nullopt;
        case DumperHoldOutcome::InUse:
            return PlayOutcome::DumperInUse;
        case DumperHoldOutcome::Canceled:
            return PlayOutcome::Canceled;
        default:
            return PlayOutcome::NoDumper;
    }
}

// The cartridge in the dumper, identified and its header read; what stopped it otherwise.
std::optional<PlayOutcome> look_at_cartridge(const PlayRequest& request, const EventSink& events,
                                             Identification& found, CartridgeMark& mark) {
    const DumperWait wait{kDumperWait, request.canceled};
    found = identify_cartridge(request.console, events, request.dats, wait);
    // A busy dumper and a cancel are asked about first, so that neither is reported as a dumper
    // that is not there.
    if (found.dumper_in_use)
        return PlayOutcome::DumperInUse;
    if (found.canceled)
        return PlayOutcome::Canceled;
    if (!found.device_found)
        return PlayOutcome::NoDumper;
    // The hold is a local taken for the header read alone; it ends with this function, before the
    // caller goes on to a dump or a save read or write.
    const DumperHold hold(wait, events);
    if (auto failure = hold_failure(hold.outcome()))
        return failure;
    const SaveGame game =
        read_save_game(request.console, request.history,
                       request.console == Console::SMS ? SaveLanes::Sms : SaveLanes::Odd);
    // Set only on success. The key CRC comes from the identification and the rest from the header
    // read, the same parts image_mark() takes from a file, which is what makes the two comparable.
    mark = {request.console, found.key_crc, game.serial, game.checksum, game.name};
    return std::nullopt;
}

// The lock's name for a game: a hash of what tells its cartridge (its mark), else of its
// ROM.
std::string game_lock_identity(const std::optional<CartridgeMark>& mark, const SaveGame& game) {
    // With serial "S1", checksum "ABCD" and key CRC 255 an MD cartridge gives "md|S1|ABCD|255".
    // Hashing keeps the header's characters out of the lock's name, and the game's name is left
    // out. A ROM file with the same mark gets the same lock as the cartridge, so the two cannot be
    // played at once.
    const std::string key =
        std::string(game.console == Console::SMS ? "sms|" : "md|") +
        (mark ? mark->serial + "|" + mark->checksum + "|" + std::to_string(mark->key_crc)
              : game.rom_sha1);
    return "play-" + save_sha1(SaveBytes(key.begin(), key.end())).substr(0, 20);
}

}  // namespace

std::string play_source(std::string_view emulator) {
    return "play:" + std::string(emulator);
}

std::filesystem::path default_play_library() {
    const std::filesystem::path folder = default_data_folder();
    // An unknown data folder stays empty; appending to it would give "library" relative to the
    // current folder.
    return folder.empty() ? folder : folder / "library";
}

PlaySession::PlaySession(PlayRequest request) : request_(std::move(request)) {
    // Empty sinks become ones that do nothing, so later steps can pass them on or call them
    // untested. `play_unvouched` is not filled in and is tested where it is used.
    if (!request_.events)
        request_.events = [](const Event&) {};
    if (!request_.save_events)
        request_.save_events = [](const SaveMemoryEvent&) {};
}

PlaySession::~PlaySession() = default;

// An emulator that lacks a core does not end the search, since a later one may play the console
// without it. The first such finding is kept, and NoCore is reported in place of NoEmulator only
// when no choice was complete.
PlayOutcome PlaySession::find_program() {
    std::vector<const EmulatorSavePlace*> choices;
    if (request_.emulator)
        choices.push_back(request_.emulator);
    else
        choices = emulator_save_places();
    std::optional<EmulatorFinding> without_core;
    for (const EmulatorSavePlace* emulator : choices) {
        EmulatorFinding finding = find_emulator(*emulator, request_.console);
        if (finding.search == EmulatorSearch::Found) {
            state_.program = std::move(finding.program);
            return PlayOutcome::Ready;
        }
        if (finding.search == EmulatorSearch::NoCore && !without_core)
            without_core = std::move(finding);
    }
    if (!without_core)
        return PlayOutcome::NoEmulator;
    state_.core_folders = without_core->core_folders;
    return PlayOutcome::NoCore;
}

PlayOutcome PlaySession::prepare() {
    // The emulator comes first, so that a long dump is not made for a game nothing here can play.
    // The export comes last because it needs the program, the image's path and the save version
    // found before it.
    if (const PlayOutcome found = find_program(); found != PlayOutcome::Ready)
        return found;
    const PlayOutcome prepared = request_.rom.empty() ? prepare_cartridge() : prepare_rom_file();
    if (prepared != PlayOutcome::Ready)
        return prepared;
    return export_save_to_emulator();
}

PlayOutcome PlaySession::prepare_cartridge() {
    Identification found;
    CartridgeMark mark;
    if (auto stop = look_at_cartridge(request_, request_.events, found, mark))
        return *stop;
    // Stored before hold_game(), which names the lock after `state_.cartridge`.
    state_.identification = found;
    state_.cartridge = mark;
    state_.game.console = mark.console;
    state_.game.name = mark.name;
    // Taken before the image is looked for, so a second session stops here without dumping the
    // cartridge or reading its save.
    if (const PlayOutcome held = hold_game(); held != PlayOutcome::Ready)
        return held;

    state_.image = known_image(request_, mark);
    if (!state_.image) {
        ShelfRequest shelf;
        shelf.console = request_.console;
        shelf.library = request_.library.u8string();
        shelf.dats = request_.dats;
        shelf.canceled = request_.canceled;
        shelf.title = request_.title;
        state_.dump = shelve_cartridge(shelf, request_.events);
        // A record is added whatever the dump's outcome. Failing to add it is only noted in
        // `history_failed`: the image can still be played.
        if (state_.dump->dump.record) {
            FileError cause;
            if (!append_dump_record(request_.history, *state_.dump->dump.record, cause))
                state_.history_failed = cause;
        }
        if (!image_kept(state_.dump->outcome))
            return shelf_failure(state_.dump->outcome);
        state_.image = PlayImage{state_.dump->path, state_.dump->dump.hashes,
                                 state_.dump->witness.value_or(DumpWitness::Nothing), true};
    }
    // known_image() returns verified images only, so the question arises just for a fresh dump.
    // Without a callback the answer is no; the image the shelf kept is not removed.
    if (!witness_verifies(state_.image->witness) &&
        !(request_.play_unvouched && request_.play_unvouched(*state_.image)))
        return PlayOutcome::Unvouched;

    // The save read now names the game after the image in the history.
    SaveMemoryReadRequest read;
    read.console = request_.console;
    read.vault = request_.vault;
    read.history = request_.history;
    read.canceled = request_.canceled;
    // An unknown ROM size leaves the request's own default in place.
    if (state_.identification->rom_size)
        read.md.rom_size = *state_.identification->rom_size;
    state_.save_read = read_save_memory(read, request_.save_events);
    const SaveVault vault(request_.vault);
    switch (state_.save_read->outcome) {
        case SaveMemoryOutcome::Done:
            // The read reports a version by its id; the vault must give it back, for it is what
            // the emulator receives and what take_save() later measures against.
            state_.before = vault.find(state_.save_read->version);
            if (!state_.before)
                return PlayOutcome::SaveReadFailed;
            state_.game = state_.before->game;
            state_.cartridge->name = state_.game.name;  // as the dump's DAT named it
            return PlayOutcome::Ready;
        // The play goes on without a save. `before` stays empty and no shape is set, so a changed
        // file the emulator leaves ends as NoSave in take_save().
        case SaveMemoryOutcome::NoSaveMemory:
            state_.no_save_memory = true;
            state_.game = read_save_game_from_image();
            state_.cartridge->name = state_.game.name;
            return PlayOutcome::Ready;
        case SaveMemoryOutcome::NoDevice:
            return PlayOutcome::NoDumper;
        case SaveMemoryOutcome::DumperInUse:
            return PlayOutcome::DumperInUse;
        case SaveMemoryOutcome::Canceled:
            return PlayOutcome::Canceled;
        default:
            return PlayOutcome::SaveReadFailed;
    }
}

// The real history is used here, unlike in image_mark(), so that the game can be named from its
// dumps. An unreadable image still gives a game, with nothing but its console set.
SaveGame PlaySession::read_save_game_from_image() const {
    const std::optional<Bytes> image = file_bytes(std::filesystem::u8path(state_.image->path));
    SaveGame game;
    if (image)
        game = save_game_of(request_.console, image->data(), image->size(),
                            read_dump_history(request_.history));
    game.console = request_.console;
    return game;
}

PlayOutcome PlaySession::prepare_rom_file() {
    const std::optional<RomFileGame> rom =
        rom_file_game(request_.rom, read_dump_history(request_.history), request_.dats);
    // The image itself, also when the file is an archive that holds it.
    std::optional<RomFileBytes> read = read_rom_file(request_.rom);
    if (!rom || !read)
        return PlayOutcome::RomUnreadable;
    const std::optional<Bytes> bytes = std::move(read->bytes);
    // The file says whose game it is.
    request_.console = rom->game.console;
    // Built in two steps because judging needs the hashes stored here. The witness is only
    // recorded: a ROM file was chosen by the user, and `play_unvouched` is not asked about it.
    state_.image = PlayImage{request_.rom.u8string(), hash_image(bytes->data(), bytes->size()),
                             DumpWitness::Nothing, false};
    state_.image->witness =
        judge_image(rom->game.console, *bytes, state_.image->hashes, request_.dats).witness;
    // The mark lets write_back() match a cartridge against a game played from a file. Without one
    // the lock falls back on the ROM's SHA-1, and write_back() answers OtherCartridge.
    state_.cartridge = image_mark(rom->game.console, *bytes);
    state_.before = newest_version_of(SaveVault(request_.vault), *rom);
    // An earlier version's game is taken over so that the new save joins the same game in the
    // vault; the path is then set to the file played now, which may differ from the one on record.
    state_.game = state_.before ? state_.before->game : rom->game;
    state_.game.rom_path = request_.rom.u8string();
    if (const PlayOutcome held = hold_game(); held != PlayOutcome::Ready)
        return held;
    if (!state_.before && rom->game.console == Console::MD) {
        // A save of a game the vault has none of yet takes its size from the header.
        const std::optional<MdHeader> header = parse_md_header(bytes->data(), bytes->size());
        // Only SRAM gives a shape here. With another kind, or no header, `header_shape_` stays
        // empty and a changed save cannot be taken.
        if (header && header->save_memory && header->save_memory->kind == MdSaveKind::Sram) {
            header_shape_ =
                SaveShape{header->save_memory->bytes(),
                          header->save_memory->lanes == MdSaveLanes::Both   ? SaveLanes::Both
                          : header->save_memory->lanes == MdSaveLanes::Even ? SaveLanes::Even
                                                                            : SaveLanes::Odd};
            // The game is stored with the lanes its save will be decoded by.
            state_.game.lanes = header_shape_->lanes;
        }
    }
    return PlayOutcome::Ready;
}

// Needs `state_.cartridge` and `state_.game` set, as they name the lock. Held means another play
// has it: its holder is kept for the message and the unused lock object dropped. Otherwise the
// lock lives in `game_lock_` beyond this call, through the emulator's run.
PlayOutcome PlaySession::hold_game() {
    game_lock_ = std::make_unique<DumperLock>(game_lock_identity(state_.cartridge, state_.game));
    DumperLockHolder holder;
    if (game_lock_->try_take(&holder) == DumperLock::Attempt::Held) {
        state_.first_play = holder;
        game_lock_.reset();
        return PlayOutcome::AlreadyPlaying;
    }
    return PlayOutcome::Ready;
}

PlayOutcome PlaySession::export_save_to_emulator() {
    EmulatorGame place;
    place.console = request_.console;
    place.rom = std::filesystem::u8path(state_.image->path);
    place.sandbox = state_.program->sandbox;
    place.program = state_.program->program;
    const std::optional<std::filesystem::path> file = state_.program->emulator->save_file(place);
    if (!file)
        return PlayOutcome::NoSavePlace;
    // Set even when there is nothing to export, since take_save() looks here for what the emulator
    // writes.
    state_.save_file = *file;
    if (state_.before) {
        SaveTarget target;
        target.emulator = state_.program->emulator;
        target.sandbox = state_.program->sandbox;
        target.program = state_.program->program;
        const SaveTransferResult exported =
            export_save(SaveVault(request_.vault), state_.before->id, target, place.rom);
        // Recorded before the outcome is tested, so a failed export still tells which version was
        // kept from the old file.
        state_.replaced = exported.replaced;
        if (exported.outcome != SaveTransferOutcome::Done) {
            state_.export_failure = exported.outcome;
            return exported.outcome == SaveTransferOutcome::NoPlace ? PlayOutcome::NoSavePlace
                                                                    : PlayOutcome::ExportFailed;
        }
        // The export's own path takes over from the one worked out above, being where the save
        // really went.
        state_.save_file = exported.path;
    }
    // Read after the export: bytes from before it would make the exported save itself look like
    // the emulator's change. With no file there this is none, and any file found later counts as
    // changed.
    state_.file_before = file_bytes(state_.save_file);
    return PlayOutcome::Ready;
}

// Needs a prepare() that gave Ready, which set both the program and the image. The words are kept
// in `state_` so that a front end can show them.
PlayOutcome PlaySession::start() {
    state_.command = emulator_command(*state_.program, request_.arguments,
                                      std::filesystem::u8path(state_.image->path));
    return process_.start(state_.command, state_.start_failure) == ProcessStart::Started
               ? PlayOutcome::Started
               : PlayOutcome::StartFailed;
}

bool PlaySession::wait_for(std::chrono::milliseconds limit) {
    // The ending is kept because the process hands it out once; on Windows a later wait returns
    // none, which would look like a program still running.
    if (state_.ending)
        return true;
    state_.ending = process_.wait_for(limit);
    return state_.ending.has_value();
}

void PlaySession::stop() {
    // Does not record an ending, so wait_for() is still needed afterwards. On Windows this call
    // can itself block for up to ten seconds before the program is terminated.
    process_.stop();
}

// The version given to the emulator knows its shape from the vault and goes before the header's
// word, which is set only when there was no such version.
std::optional<SaveShape> PlaySession::save_shape() const {
    if (state_.before)
        return save_shape_of(*state_.before);
    return header_shape_;
}

PlayOutcome PlaySession::take_save() {
    const std::optional<Bytes> file = file_bytes(state_.save_file);
    if (!file)
        return PlayOutcome::SaveMissing;
    // Whole bytes are compared, not times, so a file rewritten with the same content is unchanged.
    // This comes before the shape is asked for, so a game without a known save size can still
    // answer SaveUnchanged.
    if (file == state_.file_before)
        return PlayOutcome::SaveUnchanged;
    const std::optional<SaveShape> shape = save_shape();
    if (!shape)
        return PlayOutcome::NoSave;
    const SaveFileReading reading = decode_save(*file, *shape);
    if (!reading.save)
        return PlayOutcome::SaveDoesNotFit;
    const SaveVault vault(request_.vault);
    // The file may differ while the save in it does not, as when the emulator writes another
    // layout. Comparing the decoded bytes keeps such a file from becoming a new version.
    if (state_.before && vault.bytes_of(*state_.before) == reading.save->bytes)
        return PlayOutcome::SaveUnchanged;
    // `after` is set here alone; as long as it is empty, write_back() has nothing to write and
    // answers NoSave.
    state_.after =
        vault.store(state_.game, reading.save->bytes, play_source(state_.program->emulator->name()),
                    state_.save_file.u8string());
    return state_.after ? PlayOutcome::SaveTaken : PlayOutcome::KeepFailed;
}

void PlaySession::finish() {
    // Only the lock is let go; `state_` stays readable. Destroying the session frees the lock as
    // well.
    game_lock_.reset();
}

PlayOutcome PlaySession::write_back() {
    if (!state_.after)
        return PlayOutcome::NoSave;
    Identification found;
    CartridgeMark mark;
    // At this stage a missing dumper is told as DumperGone, apart from the NoDumper of prepare();
    // other stops pass through as they are.
    if (auto stop = look_at_cartridge(request_, request_.events, found, mark))
        return *stop == PlayOutcome::NoDumper ? PlayOutcome::DumperGone : *stop;
    // The cartridge may have been swapped while the emulator ran, so it is identified anew and
    // compared right before the write. A play without a mark has nothing to match and is refused
    // too.
    if (!state_.cartridge || !mark.same_as(*state_.cartridge)) {
        state_.found_instead = mark;
        return PlayOutcome::OtherCartridge;
    }
    SaveMemoryWriteRequest write;
    write.console = request_.console;
    // The write names the vault's version, so what goes onto the cartridge is the stored save and
    // not the emulator's file.
    write.version = state_.after->id;
    write.vault = request_.vault;
    write.history = request_.history;
    write.canceled = request_.canceled;
    if (found.rom_size)
        write.md.rom_size = *found.rom_size;
    state_.written = write_save_memory(write, request_.save_events);
    switch (state_.written->outcome) {
        case SaveMemoryOutcome::Done:
            return PlayOutcome::Written;
        case SaveMemoryOutcome::NoDevice:
            return PlayOutcome::DumperGone;
        case SaveMemoryOutcome::DumperInUse:
            return PlayOutcome::DumperInUse;
        // The write can find another game by itself, after the comparison above passed;
        // `found_instead` is then left empty.
        case SaveMemoryOutcome::OtherGame:
            return PlayOutcome::OtherCartridge;
        // Whatever else stopped the write is told as WriteFailed, with the exact outcome left in
        // `state_.written`.
        default:
            return PlayOutcome::WriteFailed;
    }
}

}  // namespace kestrel
