#pragma once
// kestrel-sim's command log (--log-commands) as the window tests read it back.

#include <QStringList>
#include <string>

namespace kestrel::e2e {

// The log's lines, in order; none when there is no log.
QStringList command_log_lines(const std::string& path);

// The lines of an SMS dump that selects banks 0 to `banks` - 1 in turn (one write of 0xFFFF
// each).
QStringList bank_select_lines(int banks);

}  // namespace kestrel::e2e
