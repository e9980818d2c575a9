#pragma once
// kestrel-cli's commands over the dumping core. Each returns the program's exit status
// (exit_status.h) and writes its results and messages through `io`.

#include "cli/command_io.h"
#include "cli/command_line.h"
#include "operations/dump/dump_record.h"

namespace kestrel::cli {

// devices: the dumper drives found, one line (or JSON entry) each. Exit 3 when none.
int run_devices(const CommandLine& line, const CommandIo& io);

// info: the dumper and what identify learned of its cartridge.
int run_info(const CommandLine& line, const CommandIo& io);

// dump: the ROM read into the image file, all or nothing.
int run_dump(const CommandLine& line, const CommandIo& io);

// dats: the DATs a dump would be verified with, and the files that could not be read.
int run_dats(const CommandLine& line, const CommandIo& io);

// sram read: the save memory into the save vault, and into a save file when -o names one.
int run_sram_read(const CommandLine& line, const CommandIo& io);

// sram write: a save file into the save memory after a person (or --yes) agreed; the
// cartridge's save is kept as a backup first and written back when the write reads back
// differently.
int run_sram_write(const CommandLine& line, const CommandIo& io);

// verify: each image file's hashes and checks, and what vouches for it. Exit 0 when a DAT,
// the catalogue or the header's checksum vouches for every file, 1 when any file is vouched
// for by nothing, has a DAT conflict or cannot be read.
int run_verify(const CommandLine& line, const CommandIo& io);

// compare: two image files' sizes and hashes, where they differ and the contact diagnosis.
// Exit 0 when they are the same, 1 when they differ or a file cannot be read.
int run_compare(const CommandLine& line, const CommandIo& io);

// history: the dumps made, newest first.
int run_history(const CommandLine& line, const CommandIo& io);

// shelf: cartridges one after another into a library folder, a verdict line each and a
// summary. Exit 0 when every cartridge gave an image, 1 when one failed.
int run_shelf(const CommandLine& line, const CommandIo& io);

// saves: the save vault's versions, newest first, of every game or those --game names.
int run_saves(const CommandLine& line, const CommandIo& io);

// saves prune: all but the newest --keep versions of each game removed from the vault.
int run_saves_prune(const CommandLine& line, const CommandIo& io);

// saves export: a version written where an emulator loads it (what it held there kept in
// the vault first), or to a file.
int run_saves_export(const CommandLine& line, const CommandIo& io);

// saves import: an emulator's save of a game, or a save file, kept as a version.
int run_saves_import(const CommandLine& line, const CommandIo& io);
// collection: for each DAT, the games had (an image file whose hashes the DAT lists, among
// the dump history's dumps and the library folders) and those missing; --fixdat writes the
// missing as a Logiqx XML DAT. Exit 1 when a DAT named cannot be read or a fixdat cannot be
// written; missing games are no failure.
int run_collection(const CommandLine& line, const CommandIo& io);

// play: the cartridge's game (or --rom's) in an emulator with the vault's save; the save it
// leaves kept as a version and, with --write-back or a yes, written onto the cartridge. Exit
// 0 when the session ended with the save kept (and written back if asked), 1 otherwise.
int run_play(const CommandLine& line, const CommandIo& io);

// The command `line` names.
int run_command(const CommandLine& line, const CommandIo& io);

// Makes the next operation probe `drive` alone rather than search, when one was given.
void select_drive(const CommandLine& line);

// Adds a dump to the history; one that cannot be written is said, and the dump stands.
void keep_in_history(std::optional<DumpRecord> record, const CommandIo& io);

// "no dumper found", with the drive when one was given.
std::string no_dumper_message(const CommandLine& line);

}  // namespace kestrel::cli
