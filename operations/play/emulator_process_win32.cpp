#include <windows.h>

#include "operations/play/emulator_process.h"

namespace kestrel {
namespace {

std::wstring wide(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        length);
    return result;
}

// One word as the C runtime's command-line parsing gives it back: quoted when it holds a
// blank or a quote or is empty, a quote escaped, and the backslashes before a quote (and
// before the closing one) doubled.
std::wstring quoted(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return word;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            out.append(2 * backslashes + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    out += L'"';
    return out;
}

BOOL CALLBACK close_window(HWND window, LPARAM process) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(process) && IsWindowVisible(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

struct EmulatorProcess::Handle {
    HANDLE process = nullptr;
    DWORD id = 0;
    bool ended = false;
    ~Handle() {
        if (process != nullptr)
            CloseHandle(process);
    }
};

EmulatorProcess::EmulatorProcess() : handle_(new Handle) {}

EmulatorProcess::~EmulatorProcess() = default;

ProcessStart EmulatorProcess::start(const std::vector<std::string>& command, std::string& cause) {
    if (command.empty() || handle_->process != nullptr)
        return ProcessStart::Failed;
    const std::wstring program = wide(command.front());
    std::wstring line;
    for (const std::string& word : command) {
        if (!line.empty())
            line += L' ';
        line += quoted(wide(word));
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    // A process group of its own: the console's Ctrl-C is Kestrel's to answer.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &started)) {
        const DWORD error = GetLastError();
        cause = "Windows error " + std::to_string(error);
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? ProcessStart::NotFound
                   : ProcessStart::Failed;
    }
    CloseHandle(started.hThread);
    handle_->process = started.hProcess;
    handle_->id = started.dwProcessId;
    return ProcessStart::Started;
}

std::optional<ProcessEnding> EmulatorProcess::wait_for(std::chrono::milliseconds limit) {
    if (handle_->process == nullptr || handle_->ended)
        return std::nullopt;
    if (WaitForSingleObject(handle_->process, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    handle_->ended = true;
    DWORD code = 0;
    GetExitCodeProcess(handle_->process, &code);
    ProcessEnding ending;
    // Exception codes (0xC0000005, an access violation) are what a crash leaves.
    ending.crashed = (code & 0xC0000000u) == 0xC0000000u;
    ending.exit_code = static_cast<int>(code);
    return ending;
}

void EmulatorProcess::stop() {
    if (handle_->process == nullptr || handle_->ended)
        return;
    EnumWindows(close_window, static_cast<LPARAM>(handle_->id));
    // One that has no window to close, or does not close it within ten seconds, is ended.
    if (WaitForSingleObject(handle_->process, 10000) != WAIT_OBJECT_0)
        TerminateProcess(handle_->process, 1);
}

std::int64_t EmulatorProcess::id() const {
    return handle_->id;
}

}  // namespace kestrel
