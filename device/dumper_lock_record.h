#pragma once
// The text a dumper's lock file holds, shared by the platforms' locks: the holder's program
// name on the first line, its process id on the second.

#include <string>

#include "device/dumper_lock.h"

namespace kestrel {

// The record of `holder`; control characters of the name (which would break the lines)
// become '?'.
std::string dumper_lock_record(const DumperLockHolder& holder);

// What a record says; a holder with an empty name and 0 where it says nothing readable.
DumperLockHolder parse_dumper_lock_record(const std::string& text);

// The lock file's name for a volume identity: "dumper-<identity>.lock", any character but
// letters, digits, '-', '{' and '}' made '_'.
std::string dumper_lock_file_name(const std::string& identity);

}  // namespace kestrel
