/*
 * Turns the command line into a ParseResult that asks for help, the version number, a run or a
 * failure with a message. parse_sim_options drives it: it scans the arguments once for the help
 * and version options, then a second time to fill SimOptions, and only then makes the checks that
 * depend on several options together. The ROM image and any save memory file are read here, so a
 * Run result already carries their contents. The order matters after the scans: the console
 * decides which fault lines and ROM sizes are valid, and the ROM must be loaded before
 * set_up_save_memory looks for an MD header in it. The helpers report problems as text or through
 * an `error` argument, which fail() wraps into the result.
 */
#include "sim/sim_options.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "cartridge/md_header.h"

namespace kestrel::sim {
namespace {

// Reads errno, so it has to run directly after the call that failed, before another call can
// overwrite the code.
std::string system_error(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Accepts plain decimal digits only: a sign, a space or a hexadecimal prefix gives nullopt.
// Callers can therefore tell "0", a valid count, from text that is no number.
std::optional<std::size_t> parse_count(std::string_view text) {
    // At most 18 digits means a value below 10^18, which fits a 64-bit std::size_t, so the loop
    // needs no overflow check. Leading zeros count towards the 18.
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // For "42" the value goes 0, 4, 4 * 10 + 2 = 42.
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

// "K:P": a line number and a probability in (0, 1].
std::optional<DirtyLine> parse_dirty_line(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto line = parse_count(text.substr(0, colon));
    // strtod needs a terminated string, which a string_view does not promise, hence the copy.
    const std::string probability(text.substr(colon + 1));
    char* end = nullptr;
    const double p = probability.empty() ? 0 : std::strtod(probability.c_str(), &end);
    // The empty test has to come before the comparison with `end`, which is still null in that
    // case. Comparing `end` with the end of the text refuses trailing characters as in "0.5x".
    // Writing the range as !(p > 0 && p <= 1) also refuses NaN, for which both comparisons are
    // false. 23 is the highest line of either console; check_fault_lines applies the console's own
    // limit later, because --console may follow this option.
    if (!line || *line > 23 || probability.empty() ||
        end != probability.c_str() + probability.size() || !(p > 0 && p <= 1))
        return std::nullopt;
    return DirtyLine{static_cast<unsigned>(*line), p};
}

// "K:V": a data line and the value 0 or 1 it reads.
std::optional<StuckLine> parse_stuck_line(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto line = parse_count(text.substr(0, colon));
    const std::string_view value = text.substr(colon + 1);
    // 15 is the MD's highest data line; the SMS limit of 7 is left to check_fault_lines. The value
    // is compared as text, so "01" is refused.
    if (!line || *line > 15 || (value != "0" && value != "1"))
        return std::nullopt;
    return StuckLine{static_cast<unsigned>(*line), value == "1"};
}

// Whether the faults' lines exist on the console's bus: MD D0-D15 and A1-A23, SMS D0-D7
// and A0-A15.
std::string check_fault_lines(const SimOptions& options) {
    // Needs options.console to be set already. Returns an empty string when the lines fit, else
    // the message for the first option that does not.
    const bool md = options.console == Console::MD;
    const unsigned data_lines = md ? 16 : 8;
    const SimFaults& faults = options.faults;
    if (faults.dirty_data_line && faults.dirty_data_line->line >= data_lines)
        return "--data-line: the cartridge has data lines D0 to D" + std::to_string(data_lines - 1);
    if (faults.stuck_data_line && faults.stuck_data_line->line >= data_lines)
        return "--stuck-data: the cartridge has data lines D0 to D" +
               std::to_string(data_lines - 1);
    if (const auto& address = faults.dirty_address_line;
        address && (md ? address->line < 1 || address->line > 23 : address->line > 15))
        return md ? "--address-line: an MD cartridge has address lines A1 to A23"
                  : "--address-line: an SMS cartridge has address lines A0 to A15";
    return {};
}

bool has_control_character(std::string_view text) {
    // The unsigned type matters: with a signed char, the bytes of a UTF-8 label from 0x80 up would
    // be negative and count as control characters.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            return true;
        }
    }
    return false;
}

// The text must hold at most 16 bytes, as the copy has no bound of its own; the --firmware option
// enforces that for ids from the command line. Shorter ids are padded with zero bytes: "AB" gives
// 0x41, 0x42 and fourteen zeros. An id of 16 characters has no terminator.
std::array<std::uint8_t, 16> firmware_bytes(std::string_view text) {
    std::array<std::uint8_t, 16> id{};
    std::memcpy(id.data(), text.data(), text.size());
    return id;
}

// Reads the whole file; on failure returns the reason in `error`.
bool read_rom_image(const std::string& path, std::vector<std::uint8_t>& rom, std::string& error) {
    // Also used for the save memory file. An empty file is a success with an empty vector, so a
    // caller that cannot use one must check for it. After a short read `rom` keeps its new size
    // and must not be used.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = system_error("cannot read ROM image " + path);
        return false;
    }
    // Checked before fopen, because opening a named pipe could block and the size of anything but
    // a regular file says nothing about its contents.
    if (!S_ISREG(info.st_mode)) {
        error = "cannot read ROM image " + path + ": not a regular file";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = system_error("cannot read ROM image " + path);
        return false;
    }
    rom.resize(static_cast<std::size_t>(info.st_size));
    // An empty vector may have a null data pointer, so fread is skipped for it. The size comes
    // from the earlier stat: a file that has shrunk since then shows up as a short count.
    std::size_t got = rom.empty() ? 0 : std::fread(rom.data(), 1, rom.size(), file);
    // The stream's error state has to be read before fclose ends the stream; closing before the
    // test lets success and failure share one fclose.
    bool failed = std::ferror(file) != 0 || got != rom.size();
    std::fclose(file);
    if (failed) {
        error = "cannot read ROM image " + path + ": short read";
        return false;
    }
    return true;
}

// An existing, empty folder; on failure returns the reason in `error`.
bool check_mount_point(const std::string& path, std::string& error) {
    // opendir fails for a missing path, for something that is not a folder and for a folder
    // without read permission, so one test covers these cases and errno supplies the reason.
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        error = system_error("mount point " + path + " is not a usable folder");
        return false;
    }
    bool empty = true;
    while (const dirent* entry = readdir(dir)) {
        // Even an empty folder lists "." and "..", so these two do not count as contents.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(dir);
    if (!empty) {
        error = "mount point " + path + " is not empty";
        return false;
    }
    return true;
}

// The save memory: its place from an MD header's save-memory field, else odd bytes from
// 0x200001 (SMS: behind 0xFFFC); its contents from the --sram file when that exists.
bool set_up_save_memory(SimOptions& options, std::optional<std::size_t> size, std::string& error) {
    struct stat info {};
    // A path that does not exist yet is no error: options.sram stays empty and the size comes from
    // elsewhere.
    const bool file_exists =
        !options.sram_path.empty() && stat(options.sram_path.c_str(), &info) == 0;
    if (file_exists && !read_rom_image(options.sram_path, options.sram, error)) {
        // Replaces the message from read_rom_image, which would speak of a ROM image.
        error = "cannot read save memory file " + options.sram_path;
        return false;
    }
    SimSaveMemory& place = options.save_memory;
    // An explicit --sram-size wins over the file's size. An empty file does not count as a size,
    // so the console's default applies then.
    if (!size && !options.sram.empty()) {
        size = options.sram.size();
    }
    if (options.console == Console::MD) {
        const auto header = parse_md_header(options.rom.data(), options.rom.size());
        // A header field of this kind overrides both --sram-size and the file's size; `size` is
        // not used in this branch.
        if (header && header->save_memory && header->save_memory->kind == MdSaveKind::Sram) {
            const MdSaveMemory& save = *header->save_memory;
            place.size = save.bytes();
            place.md_lanes = save.lanes == MdSaveLanes::Odd    ? SaveLanes::Odd
                             : save.lanes == MdSaveLanes::Even ? SaveLanes::Even
                                                               : SaveLanes::Both;
            // Makes the start address agree with the lane: a start of 0x200000 on odd bytes
            // becomes 0x200001, and 0x200001 on even bytes becomes 0x200000. With both lanes the
            // start is kept as it is.
            place.md_start = save.lanes == MdSaveLanes::Odd    ? (save.start | 1)
                             : save.lanes == MdSaveLanes::Even ? (save.start & ~1u)
                                                               : save.start;
        } else {
            // md_start and md_lanes are left untouched here, which gives the defaults of
            // SimSaveMemory.
            place.size = size.value_or(16 * 1024);
        }
    } else {
        place.size = size.value_or(8 * 1024);
        // The file's size is held to this rule too: a file of 8000 bytes is refused by itself, but
        // accepted with --sram-size 8192, as contents may be shorter than the memory.
        if (place.size != 8 * 1024 && place.size != 16 * 1024 && place.size != 32 * 1024) {
            error = "SMS save memory holds 8192, 16384 or 32768 bytes, not " +
                    std::to_string(place.size);
            return false;
        }
    }
    // Contents that are too long are refused instead of cut, so no saved data is dropped. For
    // example, a 16384-byte file fails when an MD header gives 8192 bytes, whatever --sram-size
    // says.
    if (options.sram.size() > place.size) {
        error = "save memory file " + options.sram_path + " holds " +
                std::to_string(options.sram.size()) + " bytes; the save memory holds " +
                std::to_string(place.size);
        return false;
    }
    return true;
}

// Starts from a fresh ParseResult, so options gathered before the failure are not passed on.
ParseResult fail(std::string message) {
    ParseResult result;
    result.action = ParseResult::Action::Fail;
    result.message = std::move(message);
    return result;
}

// Includes the article, because the result goes straight into the sentence about the largest
// cartridge.
const char* console_name(Console console) {
    return console == Console::MD ? "an MD" : "an SMS";
}

}  // namespace

std::string sim_usage() {
    // The limits and defaults in this text are written out by hand; only the default firmware id
    // is taken from its constant. A change to a range or default in the parsing code or in
    // set_up_save_memory has to be repeated here.
    return "Usage: kestrel-sim --console md|sms [options] ROM_IMAGE MOUNT_POINT\n"
           "\n"
           "Mounts a simulated cartridge dumper holding ROM_IMAGE at MOUNT_POINT (an empty\n"
           "folder). The mount shows the dumper's three files, CMD.CMD, K-DRIVER.DMP and\n"
           "DUMP.ROM, has the file-system type fuse.kestrel-sim and the label as its source\n"
           "name, so Kestrel finds it as a removable dumper drive.\n"
           "\n"
           "Options:\n"
           "  --console md|sms        the cartridge's console (required)\n"
           "  --mapper sega|codemasters|korean|msx\n"
           "                          how an SMS cartridge over 48 KiB selects its banks:\n"
           "                          0xFFFD-0xFFFF (default), writes at 0x0000, 0x4000 and\n"
           "                          0x8000, a write at 0xA000, or 8 KiB pages by writes\n"
           "                          at 0x0000-0x0003\n"
           "  --label NAME            the drive's volume label (default \"KESTREL SIM\")\n"
           "  --firmware ID           firmware id, at most 16 characters (default \"" +
           std::string(kDefaultFirmware) +
           "\")\n"
           "  --fail-reads-after N    the cartridge is pulled out after N reads of DUMP.ROM:\n"
           "                          later reads fail with an I/O error\n"
           "  --unstable-reads N      reads of DUMP.ROM are unstable like a dirty contact: each\n"
           "                          read flips a bit in every Nth byte, and which bytes\n"
           "                          and bit moves from read to read\n"
           "  --data-line K:P         data line K has a dirty contact: each bus unit read\n"
           "                          (MD word, SMS byte) reads it as 1 with probability P\n"
           "  --address-line N:P      address line N has a dirty contact: with probability\n"
           "                          P a unit whose address has bit N clear reads the unit\n"
           "                          at the address with bit N set\n"
           "  --stuck-data K:V        data line K always reads V (0 or 1)\n"
           "  --fail-commands         writes of CMD.CMD fail with an I/O error\n"
           "  --no-status             K-DRIVER.DMP cannot be read\n"
           "  --log-commands FILE     append one line per command block carried out:\n"
           "                          code, address, value in hexadecimal (\"0613 0001fffe "
           "0003\")\n"
           "  --sram FILE             the cartridge has battery-backed save memory holding\n"
           "                          FILE (if it exists); written back to FILE on unmount\n"
           "  --sram-size N           bytes of save memory (SMS 8192, 16384 or 32768; default\n"
           "                          FILE's size, else MD 16384, SMS 8192); an MD header's\n"
           "                          save-memory field sets place and size itself\n"
           "  --corrupt-save-writes N the next N byte writes into save memory are stored\n"
           "                          inverted, so reading them back differs\n"
           "  --unstable-save N       the save memory's first N bytes read differently\n"
           "                          every time\n"
           "  -f, --foreground        stay in the foreground (default: detach once mounted)\n"
           "  -h, --help              show this text\n"
           "  --version               show the version number\n"
           "\n"
           "Without -f the command returns once the mount is in place. Unmount with\n"
           "\"fusermount3 -u MOUNT_POINT\", or stop the program with SIGINT or SIGTERM.\n";
}

// The result becomes Run only on the last step; each earlier exit is Help, Version or a failure.
// Except for the numbers and line faults, whose form is checked while scanning, values that depend
// on other options wait until the second loop has ended.
ParseResult parse_sim_options(int argc, const char* const* argv) {
    ParseResult result;
    SimOptions& options = result.options;
    std::optional<Console> console;
    std::string firmware = kDefaultFirmware;
    std::vector<std::string> positional;
    std::optional<std::size_t> sram_size;

    // --help, else --version, answers whatever else the command line holds.
    bool version = false;
    // This pass looks at every argument, including one that stands where a value belongs: "--label
    // --help" shows the help text.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "-h" || std::string_view(argv[i]) == "--help") {
            result.action = ParseResult::Action::Help;
            return result;
        }
        // Only remembered, because a --help further on must still win: "--version -h" gives Help.
        version = version || std::string_view(argv[i]) == "--version";
    }
    if (version) {
        result.action = ParseResult::Action::Version;
        return result;
    }
    // Options may come in any order and mix with the two paths. When an option is repeated, the
    // later value replaces the earlier one.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool inline_value = false;
        if (arg.substr(0, 2) == "--") {
            // Only the first '=' splits, so "--label=a=b" sets the label "a=b". Short options are
            // not split.
            if (auto equals = arg.find('='); equals != std::string_view::npos) {
                value = arg.substr(equals + 1);
                arg = arg.substr(0, equals);
                inline_value = true;
            }
        }
        // Takes the option's value from "--name=value" or from the next argument.
        auto take_value = [&](std::string_view& out) {
            // Tests the flag and not whether `value` is empty: "--label=" has an empty value,
            // which the option refuses, and does not swallow the next argument.
            if (inline_value) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) {
                return false;
            }
            // Advances the loop's own index, so the value is not looked at again as an option or
            // path. The next argument is taken even when it begins with a dash.
            out = argv[++i];
            return true;
        };
        std::string_view text;

        if (arg == "-f" || arg == "--foreground") {
            options.foreground = true;
        } else if (arg == "--fail-commands") {
            options.faults.fail_commands = true;
        } else if (arg == "--no-status") {
            options.faults.no_status = true;
        } else if (arg == "--console") {
            if (!take_value(text)) {
                return fail("--console needs a value: md or sms");
            }
            if (text == "md") {
                console = Console::MD;
            } else if (text == "sms") {
                console = Console::SMS;
            } else {
                return fail("unknown console \"" + std::string(text) + "\": use md or sms");
            }
        } else if (arg == "--mapper") {
            if (!take_value(text)) {
                return fail("--mapper needs a value: sega, codemasters, korean or msx");
            }
            if (text == "sega") {
                options.mapper = SimMapper::Sega;
            } else if (text == "codemasters") {
                options.mapper = SimMapper::Codemasters;
            } else if (text == "korean") {
                options.mapper = SimMapper::Korean;
            } else if (text == "msx") {
                options.mapper = SimMapper::Msx;
            } else {
                return fail("unknown mapper \"" + std::string(text) +
                            "\": use sega, codemasters, korean or msx");
            }
        } else if (arg == "--label") {
            // take_value has to stand first in this condition, and in the similar ones below,
            // because it fills `text` for the tests after it. The length counts bytes, so a UTF-8
            // label may hold fewer than 255 characters.
            if (!take_value(text) || text.empty() || text.size() > 255 ||
                has_control_character(text)) {
                return fail("--label needs a name of 1 to 255 printable characters");
            }
            options.label = text;
        } else if (arg == "--firmware") {
            // The limit of 16 is the size of the array that firmware_bytes copies into; raising it
            // here alone would overrun that array.
            if (!take_value(text) || text.empty() || text.size() > 16) {
                return fail("--firmware needs an id of 1 to 16 characters");
            }
            firmware = text;
        } else if (arg == "--fail-reads-after") {
            std::optional<std::size_t> count;
            // The assignment tests whether a number was found, not whether it is nonzero, so 0 is
            // accepted.
            if (!take_value(text) || !(count = parse_count(text))) {
                return fail("--fail-reads-after needs a number of reads");
            }
            options.faults.fail_reads_after = count;
        } else if (arg == "--unstable-reads") {
            std::optional<std::size_t> every;
            // Zero is refused here because SimFaults treats it as no fault, which would silently
            // switch the option off. The test of *every is reached only when the optional holds a
            // number.
            if (!take_value(text) || !(every = parse_count(text)) || *every == 0) {
                return fail("--unstable-reads needs a number of bytes, at least 1");
            }
            options.faults.unstable_reads = every;
        } else if (arg == "--data-line") {
            std::optional<DirtyLine> line;
            if (!take_value(text) || !(line = parse_dirty_line(text))) {
                return fail("--data-line needs LINE:PROBABILITY, e.g. 3:0.01");
            }
            options.faults.dirty_data_line = line;
        } else if (arg == "--address-line") {
            std::optional<DirtyLine> line;
            if (!take_value(text) || !(line = parse_dirty_line(text))) {
                return fail("--address-line needs LINE:PROBABILITY, e.g. 9:0.01");
            }
            options.faults.dirty_address_line = line;
        } else if (arg == "--stuck-data") {
            std::optional<StuckLine> line;
            if (!take_value(text) || !(line = parse_stuck_line(text))) {
                return fail("--stuck-data needs LINE:VALUE, e.g. 11:1");
            }
            options.faults.stuck_data_line = line;
        } else if (arg == "--sram") {
            if (!take_value(text) || text.empty()) {
                return fail("--sram needs a file name");
            }
            options.sram_path = text;
        } else if (arg == "--sram-size") {
            // Kept in a local until the console and ROM are known, since an MD header can override
            // it.
            if (!take_value(text) || !(sram_size = parse_count(text)) || *sram_size == 0) {
                return fail("--sram-size needs a number of bytes, at least 1");
            }
        } else if (arg == "--corrupt-save-writes") {
            std::optional<std::size_t> count;
            if (!take_value(text) || !(count = parse_count(text))) {
                return fail("--corrupt-save-writes needs a number of writes");
            }
            options.faults.corrupt_save_writes = *count;
        } else if (arg == "--unstable-save") {
            std::optional<std::size_t> count;
            if (!take_value(text) || !(count = parse_count(text))) {
                return fail("--unstable-save needs a number of bytes");
            }
            options.faults.unstable_save_bytes = *count;
        } else if (arg == "--log-commands") {
            if (!take_value(text) || text.empty()) {
                return fail("--log-commands needs a file name");
            }
            options.log_commands_path = text;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Quotes argv[i] and not `arg`, so the message shows the argument with its "=value"
            // part.
            return fail("unknown option " + std::string(argv[i]));
        } else {
            // A lone "-" also lands here. "--" is not a separator but an unknown option, so a path
            // that begins with a dash has to be written as "./-name".
            positional.emplace_back(arg);
        }
    }

    if (!console) {
        return fail("--console md|sms is required");
    }
    if (positional.size() != 2) {
        return fail("expected a ROM image and a mount point");
    }
    // An explicit "--mapper sega" looks the same as the default here, so it is accepted for MD as
    // well.
    if (options.mapper != SimMapper::Sega && *console != Console::SMS) {
        return fail("--mapper: only an SMS cartridge has a mapper");
    }
    // Must come before check_fault_lines, max_rom_size and set_up_save_memory, which go by this
    // field.
    options.console = *console;
    if (const std::string wrong_line = check_fault_lines(options); !wrong_line.empty()) {
        return fail(wrong_line);
    }
    options.firmware_id = firmware_bytes(firmware);
    options.rom_path = positional[0];
    options.mount_point = positional[1];

    std::string error;
    if (!read_rom_image(options.rom_path, options.rom, error)) {
        return fail(error);
    }
    // read_rom_image lets an empty file through, so it is refused here.
    if (options.rom.empty()) {
        return fail("ROM image " + options.rom_path + " is empty");
    }
    std::size_t limit = SimDumper::max_rom_size(options.console);
    if (options.rom.size() > limit) {
        return fail("ROM image " + options.rom_path + " holds " +
                    std::to_string(options.rom.size()) + " bytes; " +
                    console_name(options.console) + " cartridge holds at most " +
                    std::to_string(limit));
    }
    // Without --sram and --sram-size this step is skipped: a save-memory field in an MD header
    // does not give the cartridge save memory by itself. The ROM is loaded by now, as the header
    // lookup needs.
    if ((!options.sram_path.empty() || sram_size) &&
        !set_up_save_memory(options, sram_size, error)) {
        return fail(error);
    }
    if (!check_mount_point(options.mount_point, error)) {
        return fail(error);
    }
    // The daemon leaves the working folder, and unmounting needs the path it mounted.
    if (char* absolute = realpath(options.mount_point.c_str(), nullptr)) {
        // With a null buffer realpath allocates the path it returns, so it is copied and then
        // freed. If realpath fails, the path stays as it was given.
        options.mount_point = absolute;
        std::free(absolute);
    }
    result.action = ParseResult::Action::Run;
    return result;
}

}  // namespace kestrel::sim
