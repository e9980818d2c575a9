#pragma once
// A Win32Api whose calls reach the real system and are also recorded, so that tests can see
// what Wine itself does not enforce: the alignment of unbuffered reads, the number of writes,
// the flush before close. It can also make volumes report a larger sector size.
//
// The recording is process-wide (the table holds plain function pointers); one test at a
// time uses it.

#include <cstdint>
#include <string>
#include <vector>

#include "device/win32_api.h"

namespace kestrel::wine {

// One ReadFile call: where it read into, how much, and from which file position.
struct ReadCall {
    const void* buffer;
    DWORD length;
    std::uint64_t position;
};

struct Win32Calls {
    std::vector<ReadCall> reads;
    std::vector<DWORD> writes;       // lengths of the WriteFile calls
    std::vector<HANDLE> handles;     // handles CreateFileA returned
    std::vector<std::string> order;  // "create", "read", "write", "flush", "close"
};

// The calls recorded since the last reset.
Win32Calls& recorded_calls();

// Forgets the recorded calls; volumes report sector_size bytes per sector from now on
// (0: what the volume itself reports).
void reset_recording(DWORD sector_size = 0);

// The real kernel calls, recorded.
Win32Api watched_win32_api();

}  // namespace kestrel::wine
