#include "app/console_table.h"

#include "ui/console_type.h"

namespace kestrel {

const ConsoleEntry console_table[kConsoleCount] = {
    {0, MD, ":/images/md.png", "MD"},
    {1, SMS, ":/images/sms.png", "SMS"},
};

}  // namespace kestrel
