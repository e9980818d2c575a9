#pragma once
// Discovery of the dumper's drive and the file channel to its three files.
//
// Free functions over one process-wide state; every result is a plain integer and
// 0 means failure. Nothing here logs or throws.

#include <cstdint>
#include <mutex>

namespace kestrel {

// Process-wide state of the link, written only by probe_drive().
struct DeviceLink {
    char drive_letter;             // letter of the drive probed last; 0 before any probe
    char volume_label[256];        // label of the last probed removable drive
    std::uint8_t firmware_id[16];  // bytes at 0x8000 of "K-DRIVER.DMP" of the last good probe
};

extern DeviceLink device_link;

// Held by a job for its whole run, so that one job at a time uses the device.
std::mutex& device_lock();

// Finds the dumper: probes `letter` alone, or scans 'D' to 'Z' when it is 0. When the search
// finds nothing, drive_letter is reset to 0 so that the next search scans again.
int find_device(std::uint8_t letter, const std::uint8_t* expected_id = nullptr);

// Tests one drive: removable, status readable, firmware id matching expected_id on its
// first three bytes when given. Refreshes device_link.
int probe_drive(std::uint8_t letter, const std::uint8_t* expected_id = nullptr);

// Bytes delivered from "K-DRIVER.DMP" at offset.
int read_status(std::uint32_t offset, void* buffer, std::uint32_t length);

// Bytes delivered from "DUMP.ROM" at offset (the 16-bit view: offset = byte address).
int read_rom(std::uint32_t offset, void* buffer, std::uint32_t length);

// Fills buffer from the 8-bit view (cartridge byte A at offset 2A+1 of "DUMP.ROM").
// Returns 1 when the read delivered every byte, 0 otherwise; a failed read leaves buffer
// as it was.
int read_rom8(std::uint32_t address, void* buffer, std::uint32_t length);

// Reads from a device file: lengths of 1024 or more straight into buffer from the
// 1024-aligned offset at or below `offset`; shorter ones through a 2048-byte bounce read,
// where bytes past the end of the file read as zero.
int read_device_file(const char* path, void* buffer, std::uint32_t length, std::uint32_t offset);

// Creates or truncates path and writes length bytes in one write; returns the count written.
int write_whole_file(const char* path, const void* data, std::uint32_t length);

// Formats the path of a device file ("CMD.CMD", "K-DRIVER.DMP", "DUMP.ROM") on the
// current drive into a zeroed 256-byte buffer: "E:\CMD.CMD".
void device_file_path(const char* file_name, char (&path)[256]);

}  // namespace kestrel
