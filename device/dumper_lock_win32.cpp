/*
 * Takes a dumper's lock by locking one byte of a file in the user's local folder with LockFileEx.
 * try_take finds the folder, opens the file, locks the byte and only then writes the record, so
 * the text is changed by the holder alone. A program that finds the byte locked reads the record
 * instead, to tell who holds it. The open handle carries the lock: File keeps it until the
 * DumperLock goes, then empties the record, unlocks and closes, in that order.
 */
#include <windows.h>

#include <cwchar>
#include <string>

#include "device/dumper_lock.h"
#include "device/dumper_lock_record.h"

namespace kestrel {
namespace {

// The lock is a byte far past the record, so that other programs can read the record while
// the range stays locked (Windows locks keep reads out of their range).
constexpr DWORD kLockOffsetHigh = 1;  // at 4 GiB
constexpr DWORD kLockLength = 1;

// Offset and OffsetHigh are the halves of one 64-bit offset: 1 and 0 give 1 * 2^32, which is 4
// GiB. Windows allows a lock past the end of the file. Unlocking needs exactly the range that was
// locked, so both take it from here.
OVERLAPPED lock_range() {
    OVERLAPPED range{};
    range.Offset = 0;
    range.OffsetHigh = kLockOffsetHigh;
    return range;
}

std::wstring wide(const std::string& text) {
    if (text.empty())
        return {};
    // The first call only measures, the second converts. As the size is passed, no terminator is
    // counted. A size of 0 would be an error, hence the early return above.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                            converted.data(), length);
    return converted;
}

std::string utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                            converted.data(), length, nullptr, nullptr);
    return converted;
}

// %LOCALAPPDATA%\Kestrel, or Kestrel in the temporary folder; made if missing. Empty when
// neither can be had.
std::wstring lock_folder() {
    wchar_t base[MAX_PATH + 1] = {};
    DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH + 1);
    // 0 means the variable is not set. A value too long for the buffer returns the size it needs,
    // which is above MAX_PATH, and base then holds nothing usable.
    if (length == 0 || length > MAX_PATH)
        length = GetTempPathW(MAX_PATH + 1, base);
    if (length == 0 || length > MAX_PATH)
        return {};
    std::wstring folder(base, length);
    if (folder.back() != L'\\')
        folder += L'\\';
    folder += L"Kestrel";
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return {};
    return folder;
}

DumperLockHolder read_holder(HANDLE file) {
    char text[512];
    DWORD count = 0;
    OVERLAPPED start{};  // from offset 0
    // Given an OVERLAPPED, a read at the end of the file fails, so an empty lock file also lands
    // here and names no holder. That happens while the holder has the lock but has not written its
    // record.
    if (!ReadFile(file, text, sizeof text - 1, &count, &start))
        count = 0;
    return parse_dumper_lock_record(std::string(text, count));
}

// Empties the file and writes `record` at its start.
void write_record(HANDLE file, const std::string& record) {
    DWORD written = 0;
    // SetEndOfFile cuts at the file pointer, which stands behind the record once one was written.
    // Without going back to 0 first, the old text would stay.
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
        SetEndOfFile(file))
        WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
}

}  // namespace

struct DumperLock::File {
    HANDLE handle;
    ~File() {
        // Emptied first, so that nobody reads this program as the holder once it is gone.
        write_record(handle, std::string());
        OVERLAPPED range = lock_range();
        UnlockFileEx(handle, 0, kLockLength, 0, &range);
        CloseHandle(handle);
    }
};

DumperLock::DumperLock(std::string identity) : identity_(std::move(identity)) {}

// Defined here because unique_ptr can only delete a File whose definition is known.
DumperLock::~DumperLock() = default;

DumperLock::Attempt DumperLock::try_take(DumperLockHolder* holder) {
    // A second handle would be refused by this program's own lock and reported as Held.
    if (file_)
        return Attempt::Taken;
    const std::wstring folder = lock_folder();
    if (folder.empty())
        return Attempt::Unavailable;
    const std::wstring path = folder + L"\\" + wide(dumper_lock_file_name(identity_));
    // Sharing lets other programs open the file while it is held. Otherwise they would fail here
    // with Unavailable and never learn the holder. OPEN_ALWAYS also reuses a file left by an
    // earlier run.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Attempt::Unavailable;
    OVERLAPPED range = lock_range();
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kLockLength, 0,
                    &range)) {
        const bool held = GetLastError() == ERROR_LOCK_VIOLATION;
        if (held && holder != nullptr)
            *holder = read_holder(handle);
        CloseHandle(handle);
        return held ? Attempt::Held : Attempt::Unavailable;
    }
    // From here File owns the handle, and whatever happens to the record, the lock is released
    // with it.
    file_.reset(new File{handle});
    write_record(handle, dumper_lock_record({current_program_name(),
                                             static_cast<std::int64_t>(GetCurrentProcessId())}));
    return Attempt::Taken;
}

std::string current_program_name() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    // Long paths need a larger buffer: GetModuleFileNameW cuts the name to the one given.
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
               path.size() &&
           path.size() < 32768)
        path.resize(path.size() * 2);
    // Cuts the buffer to the name. The sizes tried run 260, 520, 1040 and so on up to 33280; a
    // failed call gives 0 and an empty name.
    path.resize(length);
    // With no separator, npos + 1 wraps to 0 and the whole path is the name.
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    // "kestrel.exe" has 11 characters, so the comparison starts at 7 and leaves "kestrel". Names
    // under 4 characters skip it.
    const std::size_t dot = name.size() >= 4 ? name.size() - 4 : std::wstring::npos;
    if (dot != std::wstring::npos && _wcsicmp(name.c_str() + dot, L".exe") == 0)
        name.resize(dot);
    return utf8(name);
}

}  // namespace kestrel
