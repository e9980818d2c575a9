#include "jobs/save_memory_job.h"

#include "jobs/job_steps.h"
#include "jobs/save_memory_lines.h"
#include "operations/dump/dump_history.h"
#include "operations/saves/save_memory_read.h"
#include "operations/saves/save_memory_write.h"
#include "operations/saves/save_vault.h"

SaveMemoryJob::SaveMemoryJob(QObject* parent) : QThread(parent) {}

void SaveMemoryJob::canceled() {
    cancel_flag = 1;
}

void SaveMemoryJob::run() {
    using namespace kestrel;
    cancel_flag = 0;
    // Cancel, or the window closing, as in the dump jobs.
    CancelCheck stop = [this] { return cancel_flag || isInterruptionRequested(); };
    auto events = [this](const SaveMemoryEvent& event) { report_save_memory_event(*this, event); };
    SaveMemoryResult result;
    if (direction == Direction::Read) {
        SaveMemoryReadRequest request;
        request.console = console;
        request.md = md;
        request.layout = layout;
        request.path = file_name.isEmpty() ? std::string() : file_system_path(file_name);
        request.vault = default_save_vault_folder();
        request.history = default_history_file();
        request.canceled = stop;
        result = read_save_memory(request, events);
    } else {
        SaveMemoryWriteRequest request;
        request.console = console;
        request.md = md;
        if (version.isEmpty())
            request.path = file_system_path(file_name);
        request.version = version.toStdString();
        request.vault = default_save_vault_folder();
        request.history = default_history_file();
        request.other_game_allowed = other_game_allowed;
        request.canceled = stop;
        result = write_save_memory(request, events);
    }
    emit set_progress(1, 1);
    emit error(result.outcome == SaveMemoryOutcome::Done ? 1 : 0);
}
