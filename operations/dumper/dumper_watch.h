#pragma once
// Following the dumper drives as they come and go, for a front end that shows the dumper or
// waits for the next cartridge. The drives are looked at often and cheaply: the Linux
// platform reads its mount table again only when the kernel signalled a mount or an unmount,
// Windows answers the drive letters from memory. The dumpers among them are probed only when
// the drives changed.

#include <optional>
#include <string>
#include <vector>

#include "operations/dumper/dumper_drives.h"

namespace kestrel {

// What tells one set of drives from another: each present letter from D with where it is
// mounted and its volume's identity (which a FUSE volume mounted again changes).
std::string drives_signature();

class DumperWatch {
  public:
    // The dumpers as they are now when the drives changed since the last answer (or on the
    // first call); nothing when they did not, or when an operation holds the device (the
    // change is then answered on a later call).
    std::optional<std::vector<DumperDrive>> changes();
    // The dumpers of the last answer (none before the first).
    const std::vector<DumperDrive>& dumpers() const { return dumpers_; }

  private:
    std::optional<std::string> signature_;  // of the drives last answered
    std::vector<DumperDrive> dumpers_;
};

// Whether the next cartridge is ready, in a session that takes cartridges one after another:
// the user asked for it (Enter, a button), or the dumper's drive went away and came back (a
// dumper on a volume that was not there before: mounted again, or another one).
// A request made while no dumper is there waits for one; a request and a return of the drive
// that come together start one cartridge, not two.
class NextCartridgeWait {
  public:
    // Begins the wait for the cartridge after the one just done, with a dumper there or not.
    explicit NextCartridgeWait(const std::vector<DumperDrive>& dumpers);

    // The user asked for the next cartridge.
    void ask() { asked_ = true; }
    // The watch saw the dumpers change to `dumpers`.
    void saw(const std::vector<DumperDrive>& dumpers);
    // A dumper is there, and the user asked or the drive came back.
    bool ready() const { return there_ && (asked_ || came_back_); }
    // Whether a dumper was there at the last look.
    bool dumper_there() const { return there_; }

  private:
    bool there_;
    bool asked_ = false;
    bool came_back_ = false;
    std::vector<std::string> volumes_;  // of the dumpers there when last seen
};

}  // namespace kestrel
