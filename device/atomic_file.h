#pragma once
// Saving an image so that a failed or cancelled dump never leaves a half-written file at the
// chosen path, nor an empty one after a crash: the bytes reach the disk before the name does.

#include <cstddef>
#include <memory>
#include <string>

namespace kestrel {

// A file written all or nothing: the bytes go into a temporary file beside the target as
// they arrive; commit() flushes it once, renames it over the target and syncs the folder.
// Until commit() succeeds the target is untouched; an uncommitted temporary file is removed.
class AtomicFile {
  public:
    AtomicFile();
    ~AtomicFile();  // discards unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside `path`. `path` is the file system's own bytes on
    // POSIX and UTF-8 on Windows; any characters are allowed. False when it cannot be made.
    // A file still open from an earlier open() is discarded first.
    bool open(const std::string& path);

    // Appends `size` bytes. False on failure; later writes and commit() then fail too.
    bool write(const void* data, std::size_t size);

    // Flushes what has been written so far to the disk (fdatasync / FlushFileBuffers), ahead
    // of commit(), which then flushes only what was written after. The target stays as it
    // is. False on failure; later writes and commit() then fail too.
    bool flush();

    // Flushes the data not flushed yet (fdatasync / FlushFileBuffers), renames the temporary
    // file over the target and syncs the folder (POSIX). False when any step fails: the
    // temporary file is removed and the target is left as it was. (Only the folder sync comes after
    // the rename: when it fails, the new file is already in place but may not survive a
    // crash.) Either way the file is closed; the object can open() again.
    bool commit();

    // Removes the temporary file now (cancel, failed read); the target stays as it was.
    void discard();

  private:
    // The open temporary file; none between commit() or discard() and the next open().
    struct Temporary;
    std::unique_ptr<Temporary> temporary_;
};

}  // namespace kestrel
