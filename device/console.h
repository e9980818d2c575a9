#pragma once
// The two consoles whose cartridges the dumper reads. Shared by every layer above the
// device link: the console decides how the cartridge's address space is read (16-bit
// view for MD, 8-bit view for SMS), which catalogue and header apply, and file names.

namespace kestrel {

enum class Console { MD, SMS };

}  // namespace kestrel
