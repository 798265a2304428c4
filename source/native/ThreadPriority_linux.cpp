#include "ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

void ThreadPriority::lowerForCallingThread() noexcept
{
    // On Linux a nice value belongs to the thread named, not to the whole process.
    constexpr int niceness = 10;
    setpriority (PRIO_PROCESS, (id_t) gettid(), niceness);
}
