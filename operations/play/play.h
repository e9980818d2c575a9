#pragma once
// Play: the cartridge's game (or a ROM file's) in an emulator with its save from the vault,
// and the save the emulator leaves back into the vault and, when asked, onto the cartridge.
// One session's steps, which both front ends take in turn: prepare() finds the emulator, the
// image and the save and puts the save where the emulator looks; start() and wait_for() run
// the emulator, the dumper not held meanwhile; take_save() keeps the save it left;
// write_back() puts that on the cartridge, once it is the one played.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/dat_library.h"
#include "device/console.h"
#include "device/dumper_lock.h"
#include "device/file_error.h"
#include "device/image_hashes.h"
#include "operations/events.h"
#include "operations/identify/identify.h"
#include "operations/play/emulator_process.h"
#include "operations/play/emulator_program.h"
#include "operations/saves/save_memory_events.h"
#include "operations/saves/save_memory_result.h"
#include "operations/saves/save_transfer.h"
#include "operations/saves/save_vault.h"
#include "operations/shelf/shelf.h"

namespace kestrel {

// Where the source of a save the emulator left after a play: "play:<emulator>".
std::string play_source(std::string_view emulator);

// "<data folder>/library": where a play dumps a cartridge whose image it has not found.
std::filesystem::path default_play_library();

// The image a session plays.
struct PlayImage {
    std::string path;
    ImageHashes hashes;
    DumpWitness witness = DumpWitness::Nothing;  // what vouches for it
    bool dumped = false;  // dumped by this session (else found in the history or library)
};

// What tells one cartridge from another: its key window and its header.
struct CartridgeMark {
    Console console = Console::MD;
    std::uint32_t key_crc = 0;
    std::string serial;
    std::string checksum;
    std::string name;  // the game's name, for messages

    bool same_as(const CartridgeMark& other) const {
        return console == other.console && key_crc == other.key_crc && serial == other.serial &&
               checksum == other.checksum;
    }
};

struct PlayRequest {
    Console console = Console::MD;                // a ROM file's is its own (rom_file_game)
    std::filesystem::path rom;                    // a ROM file to play; empty: the cartridge's
    const EmulatorSavePlace* emulator = nullptr;  // none: the first one installed
    std::vector<std::string> arguments;           // its command line; empty: its own
    std::filesystem::path vault;
    std::filesystem::path history;
    std::filesystem::path library;     // where a cartridge not found there is dumped
    const DatLibrary* dats = nullptr;  // may be null
    CancelCheck canceled;              // asked while the dumper is read; may be empty
    // The title a new image is named after (as the shelf names it).
    std::function<std::string(const Identification&, const std::optional<DatVerified>&)> title;
    // Asked when nothing vouches for the image: true to play it all the same.
    std::function<bool(const PlayImage&)> play_unvouched;
    EventSink events;                 // identify's and the dump's; may be empty
    SaveMemoryEventSink save_events;  // the save memory's read and write; may be empty
};

enum class PlayOutcome {
    Ready,           // prepare(): the emulator can start
    NoEmulator,      // none named is installed, or none at all
    NoCore,          // RetroArch has no core for the console
    RomUnreadable,   // --rom: the file cannot be read or names no console
    NoDumper,        // the dumper is not there
    DumperInUse,     // another program held it for the whole wait
    Canceled,        // stopped while the dumper was read; nothing changed
    SizeUnknown,     // nothing states the cartridge's ROM size
    DumpFailed,      // the dump gave no image (its result says why)
    Unvouched,       // nothing vouches for the image, and it was not to be played
    SaveReadFailed,  // the cartridge's save could not be read into the vault
    AlreadyPlaying,  // the game plays already (`first_play` says where)
    NoSavePlace,     // where the emulator keeps the save cannot be told
    ExportFailed,    // the save could not be put there (the transfer says why)
    Started,         // start(): the emulator runs
    StartFailed,     // it did not start
    SaveTaken,       // take_save(): the emulator's changed save is a new version
    SaveUnchanged,   // the emulator left the save as it was
    SaveMissing,     // the emulator left no save file
    SaveDoesNotFit,  // its save file fits no layout of the game's save memory
    KeepFailed,      // the vault could not keep it
    NoSave,          // the game has no save to take (none on the cartridge, or its size
                     // is unknown)
    Written,         // write_back(): on the cartridge and read back equal
    DumperGone,      // no dumper to write to
    OtherCartridge,  // the cartridge there is not the one played; nothing written
    WriteFailed,     // the write did not happen or did not read back (the result says)
};

// What a session knows, step by step.
struct PlayState {
    std::optional<EmulatorProgram> program;
    std::vector<std::filesystem::path> core_folders;  // NoCore: where RetroArch's were looked for
    std::optional<CartridgeMark> cartridge;           // the cartridge played
    std::optional<Identification> identification;
    std::optional<PlayImage> image;
    std::optional<ShelfResult> dump;            // the dump, when one was made
    std::optional<FileError> history_failed;    // the dump could not be added to the history
    SaveGame game;                              // the game its saves are kept under
    std::optional<SaveMemoryResult> save_read;  // the cartridge's save read into the vault
    bool no_save_memory = false;                // the cartridge has none
    std::optional<SaveVersion> before;          // the version the emulator was given
    std::optional<SaveVersion> replaced;        // what its save file held, kept first
    std::optional<SaveTransferOutcome> export_failure;  // ExportFailed: why
    std::filesystem::path save_file;                    // where the emulator keeps the game's save
    std::optional<std::vector<std::uint8_t>> file_before;  // that file's bytes at the start
    std::optional<DumperLockHolder> first_play;  // AlreadyPlaying: the program that plays it
    std::vector<std::string> command;            // the words the emulator was started with
    std::string start_failure;                   // StartFailed: the system's reason
    std::optional<ProcessEnding> ending;         // how the emulator ended
    std::optional<SaveVersion> after;            // the new version it left
    std::optional<CartridgeMark> found_instead;  // OtherCartridge: the cartridge in the dumper
    std::optional<SaveMemoryResult> written;     // the write-back's result
};

class PlaySession {
  public:
    explicit PlaySession(PlayRequest request);
    ~PlaySession();
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    // Finds the emulator; without a ROM file identifies the cartridge, finds its newest
    // vouched image in the history or the library (else dumps it into the library) and reads
    // its save into the vault; with one, recognises its game and takes the vault's newest
    // version of it. Holds the game against a second play as soon as its cartridge is told,
    // and puts the save where the emulator looks (what was there with other bytes kept
    // first). Ready, or what stopped it.
    PlayOutcome prepare();
    // Starts the emulator on the image: Started or StartFailed.
    PlayOutcome start();
    // Waits up to `limit` for the emulator to end; true once it has.
    bool wait_for(std::chrono::milliseconds limit);
    // Asks the emulator to end.
    void stop();
    // Looks at the save the emulator left, however it ended, and keeps it when it changed.
    PlayOutcome take_save();
    // Writes the new save onto the cartridge, when the cartridge in the dumper is the one
    // played: Written, or what stopped it.
    PlayOutcome write_back();
    // Lets the game be played again: the session is over.
    void finish();

    const PlayState& state() const { return state_; }
    const PlayRequest& request() const { return request_; }

  private:
    PlayOutcome find_program();
    PlayOutcome prepare_cartridge();
    PlayOutcome prepare_rom_file();
    PlayOutcome hold_game();
    PlayOutcome export_save_to_emulator();
    std::optional<SaveShape> save_shape() const;
    SaveGame read_save_game_from_image() const;

    PlayRequest request_;
    PlayState state_;
    std::optional<SaveShape> header_shape_;  // --rom without a version: the header's save
    std::unique_ptr<DumperLock> game_lock_;
    EmulatorProcess process_;
};

}  // namespace kestrel
