/*
 * The file wrappers note each call in one shared record and pass it on, returning the system's own
 * result; the free-space wrapper records nothing but can replace the sector size it reports. A
 * test resets the recording, drives a platform built on the table of wrappers, then inspects the
 * record. The record and the substituted size are plain globals without a lock, so the calls must
 * not come from several threads at once.
 */
#include "watched_win32_api.h"

namespace kestrel::wine {

namespace {

Win32Calls calls;
DWORD reported_sector_size = 0;

BOOL WINAPI watched_get_disk_free_space(LPCSTR root, LPDWORD sectors_per_cluster,
                                        LPDWORD bytes_per_sector, LPDWORD free_clusters,
                                        LPDWORD total_clusters) {
    const BOOL ok = GetDiskFreeSpaceA(root, sectors_per_cluster, bytes_per_sector, free_clusters,
                                      total_clusters);
    // Only a successful query is altered; after a failure the caller's outputs stay as the system
    // left them.
    if (ok && reported_sector_size != 0) {
        *bytes_per_sector = reported_sector_size;
    }
    return ok;
}

HANDLE WINAPI watched_create_file(LPCSTR path, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                  HANDLE template_file) {
    calls.order.push_back("create");
    const HANDLE file =
        CreateFileA(path, access, share, security, disposition, flags, template_file);
    // A failed open still appears in the order list but adds no handle.
    if (file != INVALID_HANDLE_VALUE) {
        calls.handles.push_back(file);
    }
    return file;
}

BOOL WINAPI watched_read_file(HANDLE file, LPVOID buffer, DWORD length, LPDWORD count,
                              LPOVERLAPPED overlapped) {
    // A move of zero from the current position only reports it, and it must come before ReadFile,
    // which advances it. The two halves are then joined: high 1 and low 0x200 give 0x100000200.
    LONG high = 0;
    const DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
    calls.reads.push_back(
        {buffer, length, (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low});
    calls.order.push_back("read");
    return ReadFile(file, buffer, length, count, overlapped);
}

BOOL WINAPI watched_write_file(HANDLE file, LPCVOID data, DWORD length, LPDWORD count,
                               LPOVERLAPPED overlapped) {
    calls.writes.push_back(length);
    calls.order.push_back("write");
    return WriteFile(file, data, length, count, overlapped);
}

BOOL WINAPI watched_flush_file_buffers(HANDLE file) {
    calls.order.push_back("flush");
    return FlushFileBuffers(file);
}

BOOL WINAPI watched_close_handle(HANDLE handle) {
    calls.order.push_back("close");
    return CloseHandle(handle);
}

}  // namespace

Win32Calls& recorded_calls() {
    return calls;
}

void reset_recording(DWORD sector_size) {
    calls = Win32Calls{};
    reported_sector_size = sector_size;
}

Win32Api watched_win32_api() {
    Win32Api api;
    api.get_disk_free_space = watched_get_disk_free_space;
    api.create_file = watched_create_file;
    api.read_file = watched_read_file;
    api.write_file = watched_write_file;
    api.flush_file_buffers = watched_flush_file_buffers;
    api.close_handle = watched_close_handle;
    return api;
}

}  // namespace kestrel::wine
