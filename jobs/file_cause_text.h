#pragma once
// The system's reason for a file's failure, as the window's jobs word it: through the job's
// own tr(), like every text of the job.

#include <QString>

#include "device/file_error.h"
#include "jobs/job_texts.h"

namespace kestrel {

// A short lower-case phrase: "no space left on the device", "read-only file system"...
template <class Job>
QString file_cause_text(const FileError& error) {
    switch (error.kind) {
        case FileErrorKind::NoSpace:
            return Job::tr("no space left on the device");
        case FileErrorKind::ReadOnly:
            return Job::tr("read-only file system");
        case FileErrorKind::NoSuchFolder:
            return Job::tr("no such folder");
        case FileErrorKind::NoSuchFile:
            return Job::tr("no such file");
        case FileErrorKind::PermissionDenied:
            return Job::tr("permission denied");
        case FileErrorKind::IsAFolder:
            return Job::tr("a folder has that name");
        case FileErrorKind::TooLarge:
            return Job::tr("the file is too large for the file system");
        case FileErrorKind::Other:
            break;
    }
    return error.system_text.empty() ? Job::tr("the system gave no reason")
                                     : utf8_text(error.system_text);
}

// The line that follows a file's failure: "Cause: " and the reason.
template <class Job>
QString file_cause_line(const FileError& error) {
    return Job::tr("Cause: ") + file_cause_text<Job>(error);
}

}  // namespace kestrel
