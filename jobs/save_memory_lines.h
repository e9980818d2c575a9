#pragma once
// How the save-memory job words the core's save-memory events as log lines and progress.

#include <QString>
#include <string>

#include "operations/saves/save_memory_events.h"

class SaveMemoryJob;

namespace kestrel {

// A save game's name as the log and the questions show it; a game known by nothing is
// worded so.
QString save_game_text(const std::string& name);

// The layout's name as the log shows it.
QString save_layout_text(SaveLayout layout);

// The layout as the window's choice names it: after the emulators that load it.
QString save_layout_choice_text(SaveLayout layout);

// Emits the job's line(s) and progress for one event.
void report_save_memory_event(SaveMemoryJob& job, const SaveMemoryEvent& event);

}  // namespace kestrel
