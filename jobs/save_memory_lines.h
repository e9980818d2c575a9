#pragma once
// How the save-memory job words the core's save-memory events as log lines and progress.

#include <QString>

#include "operations/save_memory_events.h"

class SaveMemoryJob;

namespace kestrel {

// The layout's name as the log shows it.
QString save_layout_text(SaveLayout layout);

// The layout as the window's choice names it: after the emulators that load it.
QString save_layout_choice_text(SaveLayout layout);

// Emits the job's line(s) and progress for one event.
void report_save_memory_event(SaveMemoryJob& job, const SaveMemoryEvent& event);

}  // namespace kestrel
