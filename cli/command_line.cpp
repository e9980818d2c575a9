#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli/command_io.h"
#include "cli/drive_argument.h"
#include "cli/exit_status.h"
#include "cli/save_layout_names.h"
#include "cli/size_argument.h"
#include "kestrel_version.h"
#include "operations/play/emulator_program.h"
#include "operations/saves/save_memory_location.h"

namespace kestrel::cli {
namespace {

constexpr char kStatusFooter[] =
    "Exit status: 0 done, 1 the operation failed, 2 bad usage, 3 no dumper found,\n"
    "130 or 143 a dump stopped by SIGINT (Ctrl-C) or SIGTERM.\n"
    "verify: 0 every file vouched for, 1 a file vouched for by nothing, with a DAT\n"
    "conflict or unreadable, or no image file in the folders given, 2 bad usage.\n"
    "compare: 0 the images are the same, 1 they differ or a file cannot be read, 2 bad\n"
    "usage.\n"
    "play: 0 the session ended with the save kept (and written back if asked), 1\n"
    "otherwise, 2 bad usage.";

// The raw texts of the options that need the whole command line to be checked.
struct RawOptions {
    std::string console;
    std::string drive;
    std::string size = "auto";
    std::string ram_size;
    std::string layout;
    std::string second_read;
    bool no_second_read = false;
    std::string emulator_args;
};

void add_dats(
    CLI::App& command, CommandLine& line,
    const char* use = "a DAT file to verify with, beside the data folder's (repeatable)") {
    command.add_option("--dat", line.dat_files, use)->type_name("FILE")->allow_extra_args(false);
}

void add_console(CLI::App& command, RawOptions& raw) {
    command.add_option("--console", raw.console, "the cartridge's console")
        ->required()
        ->transform(CLI::IsMember({"md", "sms"}, CLI::ignore_case).description(""))
        ->type_name("md|sms");
}

void add_drive(CLI::App& command, RawOptions& raw) {
    command
        .add_option("--drive", raw.drive,
                    "the dumper's drive letter, D to Z (default: the first dumper found)")
        ->check([](const std::string& text) {
            return parse_drive_argument(text) ? std::string() : "a drive is one letter from D to Z";
        })
        ->type_name("LETTER");
}

void add_ram_size(CLI::App& command, RawOptions& raw) {
    command
        .add_option("--ram-size", raw.ram_size,
                    "MD: bytes of save memory, BYTES or NK, when the header names none")
        ->type_name("BYTES|NK");
}

void add_json(CLI::App& command, CommandLine& line) {
    command.add_flag("--json", line.json, "print the result as one JSON object");
}

// --ram-size: MD alone, since an SMS cartridge's RAM shows its size itself.
void complete_ram_size(CommandLine& line, const std::string& text) {
    if (line.console != Console::MD)
        throw CLI::ValidationError("--ram-size", "is for MD cartridges alone");
    line.ram_size = parse_size_argument(text, Console::MD);
    if (!line.ram_size || *line.ram_size > kMdSaveRomLimit) {
        throw CLI::ValidationError("--ram-size",
                                   "\"" + text +
                                       "\" is not a save memory size of 1 byte to 2 MiB: give "
                                       "bytes or NK");
    }
}

// verify: the folders named apart from the files, and each file's console, from --console
// or else from its extension.
void complete_verify(CommandLine& line, const RawOptions& raw) {
    if (!raw.console.empty())
        line.image_console = line.console;
    const std::vector<std::string> named = std::move(line.image_files);
    line.image_files.clear();
    for (const std::string& path : named) {
        std::error_code error;
        if (std::filesystem::is_directory(std::filesystem::u8path(path), error)) {
            line.image_folders.push_back(path);
            continue;
        }
        // An archive's entries are each as their own extension's console.
        if (is_archive_name(path)) {
            line.image_files.push_back(path);
            line.image_consoles.push_back(line.image_console.value_or(Console::MD));
            continue;
        }
        const std::optional<Console> console =
            line.image_console ? line.image_console : console_of_extension(path);
        if (!console) {
            throw CLI::ValidationError(
                "--console", "the console of \"" + path +
                                 "\" is not known from its extension (.md, .gen, .bin or .sms): "
                                 "give --console md or sms");
        }
        line.image_files.push_back(path);
        line.image_consoles.push_back(*console);
    }
}

// play: the console named, and the emulator's command line as its words.
void complete_play(CommandLine& line, const RawOptions& raw) {
    if (!raw.console.empty())
        line.image_console = line.console;
    if (raw.emulator_args.empty())
        return;
    std::optional<std::vector<std::string>> words = split_arguments(raw.emulator_args);
    if (!words)
        throw CLI::ValidationError("--emulator-args", "a quote is left open");
    if (words->empty())
        throw CLI::ValidationError("--emulator-args", "holds no word");
    line.emulator_args = std::move(*words);
}

// Turns the raw texts into values once every option is known: a size is checked against
// the console's address space.
void complete(CommandLine& line, const RawOptions& raw) {
    line.console = raw.console == "sms" ? Console::SMS : Console::MD;
    if (raw.no_second_read)
        line.second_read = SecondRead::Never;
    else if (raw.second_read == "always")
        line.second_read = SecondRead::Always;
    if (!raw.drive.empty())
        line.drive = parse_drive_argument(raw.drive);
    if (!raw.ram_size.empty())
        complete_ram_size(line, raw.ram_size);
    if (!raw.layout.empty()) {
        line.layout = save_layout_names().at(raw.layout);
        if (line.command == Command::SramRead && line.console != Console::MD &&
            line.layout != SaveLayout::Packed)
            throw CLI::ValidationError("--layout", "SMS save files are always packed");
    }
    if (line.command == Command::Verify)
        complete_verify(line, raw);
    if (line.command == Command::Compare) {
        complete_verify(line, raw);
        line.console = line.image_consoles.front();
    }
    if (line.command == Command::Play)
        complete_play(line, raw);
    if (line.command == Command::SavesImport && line.game.empty() && line.rom.empty())
        throw CLI::RequiredError("--game or --rom");
    if (line.command == Command::SramWrite && line.save_file.empty() && line.save_version.empty())
        throw CLI::RequiredError("FILE or --version");
    if (line.command != Command::Dump || raw.size == "auto")
        return;
    line.size = parse_size_argument(raw.size, line.console);
    if (!line.size) {
        throw CLI::ValidationError(
            "--size", "\"" + raw.size + "\" is not a ROM size of 1 byte to " +
                          std::to_string(console_address_space(line.console) / (1024 * 1024)) +
                          " MiB: give bytes, NK or NM, or auto");
    }
}

// The commands, to tell afterwards which one the command line named.
struct Commands {
    CLI::App* devices;
    CLI::App* info;
    CLI::App* dump;
    CLI::App* dats;
    CLI::App* sram_read;
    CLI::App* sram_write;
    CLI::App* verify;
    CLI::App* history;
    CLI::App* compare;
    CLI::App* saves;
    CLI::App* saves_prune;
    CLI::App* saves_export;
    CLI::App* saves_import;
    CLI::App* collection;
    CLI::App* shelf;
    CLI::App* play;

    Command chosen() const {
        if (play->parsed())
            return Command::Play;
        if (collection->parsed())
            return Command::Collection;
        if (shelf->parsed())
            return Command::Shelf;
        if (compare->parsed())
            return Command::Compare;
        if (saves_export->parsed())
            return Command::SavesExport;
        if (saves_import->parsed())
            return Command::SavesImport;
        if (saves_prune->parsed())
            return Command::SavesPrune;
        if (saves->parsed())
            return Command::Saves;
        if (verify->parsed())
            return Command::Verify;
        if (history->parsed())
            return Command::History;
        if (sram_read->parsed())
            return Command::SramRead;
        if (sram_write->parsed())
            return Command::SramWrite;
        if (info->parsed())
            return Command::Info;
        if (dats->parsed())
            return Command::Dats;
        return dump->parsed() ? Command::Dump : Command::Devices;
    }
};

Commands declare(CLI::App& app, CommandLine& line, RawOptions& raw) {
    app.set_version_flag("--version", std::string("kestrel-cli ") + KESTREL_VERSION,
                         "show the version number");
    app.require_subcommand(1);
    app.footer(kStatusFooter);

    CLI::App* devices = app.add_subcommand("devices", "list the dumper drives found");
    add_json(*devices, line);

    CLI::App* info = app.add_subcommand("info", "identify the cartridge in the dumper");
    add_console(*info, raw);
    add_drive(*info, raw);
    add_dats(*info, line,
             "a DAT file whose serials name the cartridge, beside the data folder's (repeatable)");
    add_json(*info, line);

    CLI::App* dump = app.add_subcommand("dump", "dump the cartridge's ROM to an image file");
    add_console(*dump, raw);
    dump->add_option("--size", raw.size,
                     "bytes to read: auto (the size info finds), BYTES, NK (KiB) or NM (MiB)")
        ->type_name("auto|BYTES|NK|NM")
        ->capture_default_str();
    add_drive(*dump, raw);
    dump->add_option("-o,--output", line.output_path,
                     "the image file to write (NAME.zip: a TorrentZip archive holding it), or "
                     "an existing folder (or a path ending in /) to write it in, named after "
                     "the DAT's, the header's or the catalogue's title")
        ->required()
        ->type_name("FILE|DIR/");
    dump->add_flag("--force", line.force,
                   "with -o DIR/: replace a file of the image's name in the folder");
    add_dats(*dump, line);
    CLI::Option* once = dump->add_flag("--no-second-read", raw.no_second_read,
                                       "never read the cartridge a second time to compare");
    dump->add_option("--second-read", raw.second_read,
                     "always: read the cartridge a second time to compare even when a DAT, the "
                     "catalogue or the header's checksum vouches for the image")
        ->check(CLI::IsMember({"always"}).description(""))
        ->type_name("always")
        ->excludes(once);
    add_json(*dump, line);

    CLI::App* dats =
        app.add_subcommand("dats", "list the DATs a dump is verified with, and the unreadable");
    add_dats(*dats, line);
    add_json(*dats, line);
    CLI::App* sram = app.add_subcommand("sram", "read or write the cartridge's save memory");
    sram->require_subcommand(1);
    CLI::App* sram_read =
        sram->add_subcommand("read", "read the save memory into the save vault and a save file");
    add_console(*sram_read, raw);
    sram_read
        ->add_option("-o,--output", line.output_path,
                     "a save file to write as well (the save vault keeps every read)")
        ->type_name("FILE");
    sram_read
        ->add_option("--layout", raw.layout,
                     "MD: the file's layout: odd-bytes, the bus view, for RetroArch (Genesis "
                     "Plus GX), mednafen, PicoDrive and Gens (the default); packed, one byte "
                     "per save byte, for BlastEm and ares; doubled, or doubled and padded to "
                     "64 KiB, for older tools")
        ->check([](const std::string& text) {
            return save_layout_names().count(text) != 0
                       ? std::string()
                       : "a layout is packed, odd-bytes, doubled or doubled-padded";
        })
        ->type_name("packed|odd-bytes|doubled|doubled-padded");
    add_ram_size(*sram_read, raw);
    add_drive(*sram_read, raw);
    add_json(*sram_read, line);

    CLI::App* sram_write =
        sram->add_subcommand("write",
                             "write a save file or a save version into the save memory, "
                             "keeping the cartridge's save in the save vault first");
    add_console(*sram_write, raw);
    CLI::Option* file =
        sram_write->add_option("FILE", line.save_file, "the save file, in any layout")
            ->type_name("FILE");
    sram_write->add_option("--version", line.save_version, "a save version's id (see saves)")
        ->type_name("ID")
        ->excludes(file);
    sram_write->add_flag("--yes", line.yes, "write without asking first");
    sram_write->add_flag("--force-other-game", line.force_other_game,
                         "write a save version even when the cartridge's header names another "
                         "game than the version's");
    add_ram_size(*sram_write, raw);
    add_drive(*sram_write, raw);
    add_json(*sram_write, line);

    CLI::App* verify = app.add_subcommand(
        "verify",
        "check image files on disk, or every image in folders: hashes, header checksum, "
        "catalogue and DATs, on every core");
    verify
        ->add_option("FILE", line.image_files,
                     "the image files to check, and folders to search (sub-folders too) for "
                     "files named .md, .gen, .bin or .sms. One file alone gets the whole "
                     "report; more, or a folder, a line each (OK, CHECKSUM, NOTHING, CONFLICT "
                     "or UNREADABLE, the game or title, the path) and a summary")
        ->required()
        ->type_name("FILE|DIR");
    verify
        ->add_option("--console", raw.console,
                     "the images' console (default: from each file's extension)")
        ->transform(CLI::IsMember({"md", "sms"}, CLI::ignore_case).description(""))
        ->type_name("md|sms");
    verify->add_flag("--cached", line.cached,
                     "a quick look: the hashes of files unchanged since they were last hashed "
                     "come from the hash cache (a file that rotted in place is not seen); the "
                     "files are still read for their header checks");
    add_dats(*verify, line);
    add_json(*verify, line);

    CLI::App* history = app.add_subcommand("history", "list the dumps made, newest first");
    history->add_option("--last", line.last, "the newest N dumps alone")
        ->check(CLI::PositiveNumber.description(""))
        ->type_name("N");
    add_json(*history, line);

    CLI::App* saves = app.add_subcommand(
        "saves", "list the save versions the save vault keeps, newest first, and manage them");
    saves->add_option("--game", line.game, "the versions of games whose name holds TEXT")
        ->type_name("TEXT");
    add_json(*saves, line);
    CLI::App* saves_prune = saves->add_subcommand(
        "prune", "remove all but the newest N versions of each game from the save vault");
    saves_prune->add_option("--keep", line.keep, "versions of each game to keep")
        ->required()
        ->check(CLI::PositiveNumber.description(""))
        ->type_name("N");
    add_json(*saves_prune, line);

    const char* emulators = "mednafen|retroarch|blastem|ares|FILE";
    CLI::App* saves_export = saves->add_subcommand(
        "export", "write a save version where an emulator loads it, or to a file");
    saves_export->add_option("ID", line.version_id, "the version (see saves)")
        ->required()
        ->type_name("ID");
    saves_export
        ->add_option("--to", line.target,
                     "the emulator (its own save folder, name and layout) or a file")
        ->required()
        ->type_name(emulators);
    saves_export
        ->add_option("--rom", line.rom,
                     "the ROM file the emulator loads (default: the game's latest dump)")
        ->type_name("ROM");
    saves_export
        ->add_option("--layout", raw.layout, "MD, --to FILE: the file's layout (as sram read's)")
        ->check([](const std::string& text) {
            return save_layout_names().count(text) != 0
                       ? std::string()
                       : "a layout is packed, odd-bytes, doubled or doubled-padded";
        })
        ->type_name("packed|odd-bytes|doubled|doubled-padded");
    add_json(*saves_export, line);

    CLI::App* saves_import = saves->add_subcommand(
        "import", "keep an emulator's save of a game (or a save file, in any layout) as a version");
    saves_import->add_option("--from", line.target, "the emulator or a file")
        ->required()
        ->type_name(emulators);
    saves_import
        ->add_option("--rom", line.rom,
                     "the ROM file the emulator loads (default: the game's latest dump)")
        ->type_name("ROM");
    saves_import
        ->add_option("--game", line.game,
                     "the game whose name holds TEXT, or whose vault folder is TEXT (default: "
                     "the game dumped to --rom)")
        ->type_name("TEXT");
    add_json(*saves_import, line);

    CLI::App* compare = app.add_subcommand(
        "compare",
        "compare two images of one cartridge (two dumps, or a dump and a known-good image) and "
        "name the contact their differences point at");
    compare->add_option("FILE", line.image_files, "the two image files: the dump, then the other")
        ->required()
        ->expected(2)
        ->type_name("A B");
    compare
        ->add_option("--console", raw.console,
                     "the images' console (default: from the first file's extension)")
        ->transform(CLI::IsMember({"md", "sms"}, CLI::ignore_case).description(""))
        ->type_name("md|sms");
    add_json(*compare, line);

    CLI::App* collection = app.add_subcommand(
        "collection",
        "for each DAT, the games you have (an image file whose hashes it lists, among the "
        "dump history's dumps and the library folders) and those missing");
    add_dats(*collection, line, "a DAT file to count, beside the data folder's (repeatable)");
    collection
        ->add_option("--library", line.library_folders,
                     "a folder of image files (sub-folders too) besides the folders of the "
                     "dump history's dumps (repeatable)")
        ->check([](const std::string& path) {
            std::error_code error;
            return std::filesystem::is_directory(std::filesystem::u8path(path), error)
                       ? std::string()
                       : "\"" + path + "\" is not a folder";
        })
        ->type_name("DIR")
        ->allow_extra_args(false);
    CLI::Option* collection_json =
        collection->add_flag("--json", line.json, "print the result as one JSON object");
    collection->add_flag("--csv", line.csv, "print a CSV row a game")->excludes(collection_json);
    collection->add_flag("--missing", line.missing_only, "list the missing games alone");
    collection
        ->add_option("--fixdat", line.fixdat_path,
                     "write the missing games as a Logiqx XML DAT: a file, or a folder (or a "
                     "path ending in /) for one fixdat a DAT")
        ->type_name("FILE|DIR/");
    collection->add_flag("--retail", line.retail,
                         "leave out betas, prototypes, demos, pirate carts and re-releases");
    collection
        ->add_option("--filter", line.filter,
                     "the games whose name matches this regular expression alone, case aside")
        ->type_name("REGEX");
    collection->add_flag("--1g1r", line.one_per_title,
                         "one game a title: the first region of --prefer, then the newest "
                         "revision");
    collection
        ->add_option("--prefer", line.prefer,
                     "the regions --1g1r prefers, in order (default USA,EUR,JPN)")
        ->delimiter(',')
        ->type_name("REGIONS");
    collection->add_flag("--rehash", line.rehash,
                         "read and hash every file, whatever the hash cache holds, and refresh "
                         "the cache with what is found");

    CLI::App* shelf = app.add_subcommand(
        "shelf",
        "dump cartridges one after another into a library folder: each one identified, dumped, "
        "checked and kept once under its DAT name; Enter (or the dumper unplugged and plugged "
        "again) takes the next, q or the end of input stops");
    shelf->add_option("--to", line.output_path, "the library folder (made when missing)")
        ->required()
        ->type_name("DIR");
    shelf->add_flag("--zip", line.zip,
                    "keep each image in a TorrentZip archive of its own, named after the DAT's "
                    "game, holding one entry named as the DAT's rom");
    shelf->add_option("--console", raw.console, "the cartridges' console (default: md)")
        ->transform(CLI::IsMember({"md", "sms"}, CLI::ignore_case).description(""))
        ->type_name("md|sms");
    add_dats(*shelf, line);

    CLI::App* play = app.add_subcommand(
        "play",
        "play the cartridge's game (or a ROM file's) in an emulator with its save from the "
        "vault, and keep the save it leaves");
    play->add_option("--console", raw.console,
                     "the cartridge's console (default: md; a --rom file's is its own)")
        ->transform(CLI::IsMember({"md", "sms"}, CLI::ignore_case).description(""))
        ->type_name("md|sms");
    play->add_option("--rom", line.rom, "play this ROM file; no dumper needed")->type_name("FILE");
    play->add_option("--emulator", line.target, "the emulator (default: the first one installed)")
        ->transform(CLI::IsMember({"mednafen", "retroarch", "blastem", "ares"}, CLI::ignore_case)
                        .description(""))
        ->type_name("mednafen|retroarch|blastem|ares");
    play->add_option("--emulator-args", raw.emulator_args,
                     "the emulator's command line, {rom} where the ROM goes (default: its own)")
        ->type_name("ARGS");
    play->add_flag("--write-back", line.write_back,
                   "write a changed save onto the cartridge without asking");
    play->add_flag("--yes", line.yes, "play an image that nothing vouches for without asking");
    add_drive(*play, raw);
    add_dats(*play, line);
    add_json(*play, line);
    return {devices, info,  dump,        dats,         sram_read,    sram_write, verify, history,
            compare, saves, saves_prune, saves_export, saves_import, collection, shelf,  play};
}

bool asks_for_json(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
}

}  // namespace

std::optional<int> parse_command_line(const std::vector<std::string>& arguments, CommandLine& line,
                                      std::ostream& out, std::ostream& err) {
    CLI::App app("Reads Mega Drive and Master System cartridges through the dumper.",
                 "kestrel-cli");
    RawOptions raw;
    const Commands commands = declare(app, line, raw);
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
        line.command = commands.chosen();
        complete(line, raw);
        return std::nullopt;
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        err << "kestrel-cli: " << e.what() << "\n\n" << app.help();
        if (asks_for_json(arguments)) {
            out << json_text({{"error", e.what()}, {"status", kBadUsage}}) << '\n';
        }
        return kBadUsage;
    }
}

}  // namespace kestrel::cli
