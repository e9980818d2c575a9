#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "device/thread_priority.h"

namespace kestrel {

void run_behind_other_threads() {
    // Linux keeps a nice value for each thread, addressed by its thread id. Ten steps gives
    // the thread about a tenth of the weight of one at the process's own priority.
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, nice + 10);
}

}  // namespace kestrel
