#pragma once
// How the save-memory job words the core's save-memory events as log lines and progress.

#include <QString>

#include "operations/save_memory_events.h"

class SaveMemoryJob;

namespace kestrel {

// The layout's name as the log and the settings show it.
QString save_layout_text(SaveLayout layout);

// Emits the job's line(s) and progress for one event.
void report_save_memory_event(SaveMemoryJob& job, const SaveMemoryEvent& event);

}  // namespace kestrel
