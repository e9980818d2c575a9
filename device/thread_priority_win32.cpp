#include <windows.h>

#include "device/thread_priority.h"

namespace kestrel {

void run_behind_other_threads() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace kestrel
