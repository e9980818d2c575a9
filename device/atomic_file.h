#pragma once
// Saving an image so that a failed or cancelled dump never leaves a half-written file at the
// chosen path, nor an empty one after a crash: the bytes reach the disk before the name does.
// A crash mid-save leaves nothing behind where the file system has unnamed files (Linux's
// O_TMPFILE); elsewhere it leaves a hidden file that the next save into the folder removes.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "device/file_error.h"

namespace kestrel {

// How long a hidden temporary file of ours must have been left alone before a save into its
// folder takes it for what a crash left: well beyond the pauses of a save still at work.
constexpr std::chrono::minutes kStaleTemporaryAge{10};

// Whether `name` is one that AtomicFile gives its hidden temporary files:
// ".<target name>.kestrel-XXXXXX", six letters or digits at the end.
bool is_temporary_file_name(const std::string& name);

#ifndef _WIN32
// Where a file can be written before it has a name: a crash then leaves nothing of it.
class UnnamedFiles {
  public:
    virtual ~UnnamedFiles() = default;
    // An unnamed file in `folder`, open for writing, made with mode 0666 less the umask: its
    // descriptor, or -1 with errno set. EOPNOTSUPP, EISDIR and EINVAL say that the file system
    // (or the kernel) has no unnamed files; other errors say why no file can be made there.
    virtual int make(const std::string& folder) const = 0;
};

// The system's: O_TMPFILE.
const UnnamedFiles& system_unnamed_files();
#endif

// A file written all or nothing: the bytes go into an unnamed or hidden temporary file in the
// target's folder as they arrive; commit() flushes it once, puts it in place of the target
// and syncs the folder. Until commit() succeeds the target is untouched; an uncommitted
// temporary file is removed.
class AtomicFile {
  public:
    AtomicFile();
#ifndef _WIN32
    // Makes its temporary files through `unnamed` where it can (it must outlive the object).
    explicit AtomicFile(const UnnamedFiles& unnamed);
#endif
    ~AtomicFile();  // discards unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file in the folder of `path`, first removing the hidden temporary
    // files of ours there that are older than kStaleTemporaryAge and that no one holds open.
    // `path` is the file system's bytes on POSIX and UTF-8 on Windows; any characters are
    // allowed. False when it cannot be made. A file still open from an earlier open() is
    // discarded first.
    bool open(const std::string& path);

    // Appends `size` bytes. False on failure; later writes and commit() then fail too.
    bool write(const void* data, std::size_t size);

    // Flushes what has been written so far to the disk (fdatasync / FlushFileBuffers), ahead
    // of commit(), which then flushes only what was written after. The target stays as it
    // is. False on failure; later writes and commit() then fail too.
    bool flush();

    // Flushes the data not flushed yet (fdatasync / FlushFileBuffers), puts the temporary
    // file in place of the target and syncs the folder (POSIX). False when any step fails: the
    // temporary file is removed and the target is left as it was. (Only the folder sync comes
    // after the rename: when it fails, the new file is already in place but may not survive a
    // crash.) Either way the file is closed; the object can open() again.
    bool commit();

    // Removes the temporary file now (cancel, failed read); the target stays as it was.
    void discard();

    // Why the first failure since open() happened: what the system said.
    const FileError& error() const {
        return error_;
    }

  private:
    // Notes the failure of the last system call, unless an earlier one is noted; false.
    bool fail(FileAccess access = FileAccess::Read);

    // The open temporary file; none between commit() or discard() and the next open().
    struct Temporary;
    std::unique_ptr<Temporary> temporary_;
#ifndef _WIN32
    const UnnamedFiles& unnamed_;
#endif
    FileError error_;
    bool error_noted_ = false;
};

}  // namespace kestrel
