/*
 * Turns an emulator's launch description into something that can be started, in two stages.
 * find_emulator settles on a program file or a Flatpak and, when the launch arguments ask for a
 * core, on the core too; emulator_command later joins that EmulatorProgram with a ROM path into
 * the words of a command. The stages are linked by the `sandbox` field: the Flatpak branch alone
 * fills it, and its presence is what makes emulator_command wrap the ROM. The functions keep no
 * state between calls.
 */
#include "operations/play/emulator_program.h"

#include "operations/play/retroarch_cores.h"

namespace kestrel {
namespace {

// The emulator's Flatpak, when one is installed for the user or the system, with the
// flatpak program that runs it.
std::optional<EmulatorProgram> flatpak_program(const EmulatorLaunch& launch) {
#ifdef _WIN32
    (void)launch;
    return std::nullopt;
#else
    if (*launch.flatpak_id == '\0')
        return std::nullopt;
    const std::optional<std::filesystem::path> flatpak = program_path("flatpak");
    const std::optional<std::filesystem::path> home = home_folder();
    // The home folder is needed even for a system-wide install, because the sandbox folder set
    // below lies in it.
    if (!flatpak || !home)
        return std::nullopt;
    const std::filesystem::path user =
        *home / ".local" / "share" / "flatpak" / "app" / launch.flatpak_id;
    const std::filesystem::path system =
        std::filesystem::path("/var/lib/flatpak/app") / launch.flatpak_id;
    // Either app folder is enough; the flatpak program itself is not run to ask.
    if (!path_exists(user) && !path_exists(system))
        return std::nullopt;
    EmulatorProgram program;
    program.command = {flatpak->u8string(), "run", "--file-forwarding", launch.flatpak_id};
    program.sandbox = *home / ".var" / "app" / launch.flatpak_id;
    return program;
#endif
}

// Windows: the program in one of its usual install folders.
std::optional<std::filesystem::path> usual_place(const EmulatorLaunch& launch) {
#ifdef _WIN32
    // The first place that exists wins, so the list's order is the preference. With a variable
    // holding C:\Apps, the path X\x.exe is tried as C:\Apps\X\x.exe; an unset variable skips its
    // entry, and an empty variable name means the path is tried as it stands.
    for (const auto& [variable, path] : launch.windows_places) {
        std::filesystem::path file = std::filesystem::u8path(path);
        if (*variable != '\0') {
            const std::optional<std::filesystem::path> folder = environment_path(variable);
            if (!folder)
                continue;
            file = *folder / file;
        }
        if (path_exists(file))
            return file;
    }
#else
    (void)launch;
#endif
    return std::nullopt;
}

// `name` must not be empty, as an empty one would be found without end. The search resumes behind
// the inserted value, so a value that holds the name is not expanded again: "{rom}" replaced by
// the 11 characters "/a/{rom}.md" goes on at 11 and stops.
void replace_all(std::string& word, std::string_view name, const std::string& value) {
    for (std::size_t at = word.find(name); at != std::string::npos;
         at = word.find(name, at + value.size()))
        word.replace(at, name.size(), value);
}

}  // namespace

EmulatorFinding find_emulator(const EmulatorSavePlace& emulator, Console console) {
    const EmulatorLaunch launch = emulator.launch();
    std::optional<EmulatorProgram> program;
    std::filesystem::path program_file;
    // A program file, from PATH first and then from a usual folder, goes before a Flatpak, which
    // is looked for only when neither gave one.
    if (auto file = program_path(launch.program)) {
        program_file = *file;
    } else if (auto file = usual_place(launch)) {
        program_file = *file;
    }
    if (!program_file.empty()) {
        program.emplace();
        program->command = {program_file.u8string()};
        program->program = program_file;
    } else {
        program = flatpak_program(launch);
    }
    EmulatorFinding finding;
    if (!program)
        return finding;
    // Only the address is kept, so `emulator` must outlive the finding.
    program->emulator = &emulator;
    // A core is looked for only when the launch arguments name one. For a Flatpak `program_file`
    // is empty here and the sandbox tells where to look.
    if (std::string_view(launch.arguments).find("{core}") != std::string_view::npos) {
        EmulatorGame place;
        place.console = console;
        place.sandbox = program->sandbox;
        const RetroArchCores cores = find_retroarch_core(console, place, program_file);
        if (!cores.core) {
            finding.search = EmulatorSearch::NoCore;
            finding.core_folders = cores.folders;
            return finding;
        }
        program->core = *cores.core;
    }
    finding.search = EmulatorSearch::Found;
    finding.program = std::move(program);
    return finding;
}

std::vector<const EmulatorSavePlace*> installed_emulators() {
    std::vector<const EmulatorSavePlace*> installed;
    for (const EmulatorSavePlace* emulator : emulator_save_places()) {
        // The console only matters to the core search, and NoCore counts as installed too, so MD
        // stands for either console.
        if (find_emulator(*emulator, Console::MD).search != EmulatorSearch::NotInstalled)
            installed.push_back(emulator);
    }
    return installed;
}

// Quotes may begin and end inside a word: -f "a b"c '' gives "-f", "a bc" and an empty word.
// `in_word` is kept apart from `word` for the sake of that last one, which has no characters to
// show it exists.
std::optional<std::vector<std::string>> split_arguments(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    char quote = '\0';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The order of the branches is the rule: '…' comes before the backslash, which is thus
        // plain text inside it, and the backslash comes before "…", so that \" does not close it.
        // A backslash that ends the text has nothing to take and stays a character.
        if (quote == '\'') {
            if (c == '\'')
                quote = '\0';
            else
                word += c;
        } else if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
            in_word = true;
        } else if (quote == '"') {
            if (c == '"')
                quote = '\0';
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quote != '\0')
        return std::nullopt;
    if (in_word)
        words.push_back(word);
    return words;
}

std::vector<std::string> emulator_command(const EmulatorProgram& program,
                                          const std::vector<std::string>& arguments,
                                          const std::filesystem::path& rom) {
    // Arguments of the emulator's own that do not split count as none, which leaves its command
    // and the ROM.
    std::vector<std::string> words = arguments.empty()
                                         ? split_arguments(program.emulator->launch().arguments)
                                               .value_or(std::vector<std::string>{})
                                         : arguments;
    const std::string rom_text = rom.u8string();
    const bool forwarded = program.sandbox.has_value();
    std::vector<std::string> command = program.command;
    bool rom_named = false;
    const auto add_rom = [&] {
        if (forwarded)
            command.push_back("@@");
        command.push_back(rom_text);
        if (forwarded)
            command.push_back("@@");
    };
    for (std::string word : words) {
        if (word == "{rom}") {
            add_rom();
            rom_named = true;
            continue;
        }
        // Must be asked before the replacement below removes the name; otherwise the ROM would be
        // added a second time at the end.
        rom_named = rom_named || word.find("{rom}") != std::string::npos;
        replace_all(word, "{rom}", rom_text);
        replace_all(word, "{core}", program.core.u8string());
        command.push_back(word);
    }
    if (!rom_named)
        add_rom();
    return command;
}

}  // namespace kestrel
