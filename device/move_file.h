#pragma once
// Giving a finished file its name in the same folder (move_file_posix.cpp,
// move_file_win32.cpp).

#include <string>

namespace kestrel {

enum class MoveResult { Moved, NameTaken, Failed };

// Moves `from` to `to` (UTF-8 paths), leaving a file already at `to` alone: NameTaken, and
// `from` is still there. The check and the move are one step, so no file that appears
// meanwhile is replaced either.
MoveResult move_without_replacing(const std::string& from, const std::string& to);

// Moves `from` to `to`, replacing a file already there.
bool move_replacing(const std::string& from, const std::string& to);

}  // namespace kestrel
